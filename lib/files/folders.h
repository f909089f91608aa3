// Folders: DIRETORIO, CHANGEDIR, CRIADIR.
#pragma once

#include <string>
#include <string_view>

namespace files {

// DIRETORIO(): the full path of the current folder.
std::string currentFolder();

// DIRETORIO(path): whether path is an existing folder.
bool folderExists(std::string_view path);

// CHANGEDIR: makes path the current folder; returns the folder that was current before.
std::string changeFolder(std::string_view path);

// CRIADIR: creates the folder path level by level; with ask, a failure offers "Repetir" and
// "Ignorar". True when the folder exists at the end. separators split the levels.
bool createFolder(std::string_view path, bool ask = false, std::string_view separators = ":\\/");

}  // namespace files
