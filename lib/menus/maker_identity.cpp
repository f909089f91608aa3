/*
 * Supplies the maker texts shown on the main screen: each field comes from a build macro, with a
 * neutral default when the build gives none.
 */
#include "lib/menus/maker_identity.h"

#include "platform/runtime/text.h"

// The neutral defaults; a build replaces them with its own -D settings (see the header).
#ifndef AMPLIAR_MAKER_SHORT_NAME
#define AMPLIAR_MAKER_SHORT_NAME "Empresa"
#endif
#ifndef AMPLIAR_MAKER_COMPANY
// Holds non-ASCII text in UTF-8; maker() converts it to code page 850 before it is shown.
#define AMPLIAR_MAKER_COMPANY "Empresa de Informática Ltda."
#endif
#ifndef AMPLIAR_MAKER_HEAD_STREET
#define AMPLIAR_MAKER_HEAD_STREET "Matriz: endereço não configurado"
#endif
#ifndef AMPLIAR_MAKER_HEAD_CITY
#define AMPLIAR_MAKER_HEAD_CITY "CEP 00000-000 - Cidade - UF"
#endif
#ifndef AMPLIAR_MAKER_BRANCH_STREET
#define AMPLIAR_MAKER_BRANCH_STREET "Filial: endereço não configurado"
#endif
#ifndef AMPLIAR_MAKER_BRANCH_CITY
#define AMPLIAR_MAKER_BRANCH_CITY "CEP 00000-000 - Cidade - UF"
#endif
#ifndef AMPLIAR_MAKER_WEB
#define AMPLIAR_MAKER_WEB "www.example.com"
#endif
#ifndef AMPLIAR_MAKER_EMAIL
#define AMPLIAR_MAKER_EMAIL "contato@example.com"
#endif

namespace menus {

const MakerIdentity& maker() {
  // A function-local static, built on the first call and returned by every later one, so each
  // macro text is converted to code page 850 only once.
  static const MakerIdentity identity{
      rt::utf8ToCp850(AMPLIAR_MAKER_SHORT_NAME),
      rt::utf8ToCp850(AMPLIAR_MAKER_COMPANY),
      {rt::utf8ToCp850(AMPLIAR_MAKER_HEAD_STREET), rt::utf8ToCp850(AMPLIAR_MAKER_HEAD_CITY)},
      {rt::utf8ToCp850(AMPLIAR_MAKER_BRANCH_STREET), rt::utf8ToCp850(AMPLIAR_MAKER_BRANCH_CITY)},
      rt::utf8ToCp850(AMPLIAR_MAKER_WEB),
      rt::utf8ToCp850(AMPLIAR_MAKER_EMAIL),
  };
  return identity;
}

}  // namespace menus
