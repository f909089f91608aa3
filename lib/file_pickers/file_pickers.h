// The file pickers: the multi-file picker of a folder (LISTARQ with its key routine TECLAS)
// and the open-file dialog (BUSCAARQUIVO), here a picker in the text screen that walks the
// folders.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace pickers {

// LISTARQ: the names of the files the user marked (Space or Enter marks and unmarks, Esc
// ends), each preceded by the folder when `fullPaths`.
std::vector<std::string> pickFiles(const std::string& mask = "*.*", bool fullPaths = false);

// TECLAS for the list of the innermost LISTARQ.
int pickFilesKeyRoutine(int mode, int current, int row);

struct FileFilter {
  std::string description, pattern;
};

// BUSCAARQUIVO: the chosen file's name (relative to the current folder when it lies below
// it); nothing when cancelled. The current folder is the same afterwards.
std::optional<std::string> chooseFile(const std::vector<FileFilter>& filters, const std::string& proposed = "");

}  // namespace pickers
