// FECHAX: what the console-close key (code 256: the console window closed, or Ctrl+Break)
// does. The close is refused: the user is asked to leave through the menu's "Fim" option and
// the attempt is logged twice in ERRO.LOG ("Fechamento forçado" with the usual header, then
// "Fechamento Abortado" without it). The program goes on where it was.
#pragma once

#include <string>

#include "platform/runtime/date.h"

namespace los {

// The refusal text: 'Atenção!;Favor fechar o sistema pela opção "Fim" do memu.;;(' + station
// + "/" + user + "-" + date + "-" + time. The parenthesis is left open, as the system shows it.
std::string closeRefusalText(std::string_view computer, std::string_view user, rt::Date day,
                             std::string_view time);

// FECHAX.
void refuseForcedClose();

}  // namespace los
