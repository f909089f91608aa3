// The proxy settings dialog (tCfgProxy's CfgProxy, module proxy).
//
//   row 10..17, column 20..65: the window "Configurações de Proxy"
//   row 11  "Usar Proxy :" and the mode, a drop-down list (LIST_BOX): "Sim (Especificar)" (1),
//           "Não" (2), "Padrao Windows" (3, the system's proxy)
//   row 13  "     IP:" host (15)                "Porta :" port (4)
//   row 14  "Usuario:" user (30)
//   row 15  "  Senha:" one "*" per character of the password; the password itself is asked
//           with hidden input, and never drawn
//
// Esc on the list or on the fields leaves everything as it was. Otherwise the mode is stored;
// in mode "1" the host, port, user and the sealed password are stored too (lib/web/
// proxy_settings.h), and a password that cannot be sealed (no installation key) is not stored
// at all: the dialog says why.
#pragma once

#include "lib/web/proxy_settings.h"

namespace web {

// CfgProxy: runs the dialog over `settings` (its host, port, user and password are the working
// values; its file is the one written). True when the settings of mode "1" were stored; then
// `settings` holds them.
bool proxyDialog(ProxySettings& settings);

}  // namespace web
