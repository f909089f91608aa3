// _ZIPMAIL: the dialog "Compactar e enviar". It collects files by mask (or the standard set
// "#TUDO") in a window from row 10, column 10 to row 14, column 70, asks to confirm, packs them
// with the day's password (_COMPACTA) and offers what to do with the archive:
//
//   "Copiar para area de trabalho"  the copy "COMP<yyyymmdd>.zip" in the current folder, and a
//                                   copy of that on the desktop
//   "Anexar ao e-mail            "  ATTACHMAIL(archive, delete afterwards)
//   "Anexar ao e-mail (renomeado)"  the archive renamed to end in "REN" (TM1234.zip becomes
//                                   TM1234.REN), then ATTACHMAIL of that name
//   "Cancelar                    "  nothing
//
// Quiet mode (the Ctrl key held, when ISCTRL is linked) takes the first choice after 5 seconds,
// and "#TUDO" then starts a hidden second copy of the program with "/COMPACTA" instead.
// The pop-up is POPMENU when the menus are linked, else a choice list in a menu window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mail {

struct ZipMailRequest {
  std::optional<std::vector<std::string>> files;  // none: asked for in the dialog
  std::string name;                               // "" = a temporary name
  std::string folder;                             // "" = TEMP
  std::optional<bool> quiet;                      // none: ISCTRL
};

void zipAndSend(const ZipMailRequest& request);

// The options of the pop-up menu, as shown.
const std::vector<std::string>& archiveChoices();
// The name the third choice gives the archive: its last three characters become "REN".
std::string renamedForMail(const std::string& archive);
// The desktop copy's name for a day: "COMP" + yyyymmdd + the archive's extension with its dot.
std::string desktopCopyName(const std::string& archive, const std::string& yyyymmdd);

}  // namespace mail
