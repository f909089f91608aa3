// Who made the program, as the main screen's bottom-row mark and its about box show it.
// These are settings of the build: give them with -D at configure time, e.g.
//   cmake -DAMPLIAR_MAKER_SHORT_NAME="Acme" -DAMPLIAR_MAKER_WEB="www.acme.com.br" ...
// (UTF-8 texts; they are shown in code page 850). Without them the neutral defaults below
// are used.
#pragma once

#include <string>

namespace menus {

struct MakerIdentity {
  std::string shortName;      // bottom-row mark: "│ " + short name + " Informática"
  std::string companyName;
  std::string headOffice[2];  // street address; postal code and city
  std::string branchOffice[2];
  std::string web;
  std::string email;
};

// The build's maker texts, in code page 850.
const MakerIdentity& maker();

}  // namespace menus
