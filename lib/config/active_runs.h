// USUARIOSATIVOS: the programs of the system running in the current folder, told apart from
// presence files left behind by a crash by the operating system's file sharing (a running
// program holds its ".usr" file open, so an exclusive open of it is refused with error 5).
#pragma once

#include <string>
#include <vector>

namespace cfg {

// Counts the presence files held by running programs. When `mine` is given it receives the
// first line of each of this program's files (trimmed, "(eu)" after this run's own, padded to
// 50); when `others` is given it receives the other programs' lines (padded to 50, a blank and
// the file name).
int activeRuns(std::vector<std::string>* mine = nullptr, std::vector<std::string>* others = nullptr);

}  // namespace cfg
