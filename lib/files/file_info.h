// File facts: _FILESIZE, TAMANHOARQ, FILEREADONLY, _DISKSPACE, EXISTEARQ.
#pragma once

#include <string>
#include <string_view>

namespace files {

// _FILESIZE: size from a folder listing; 0 when not listed or the default driver is an SQL one.
long long listedFileSize(std::string_view file);

// TAMANHOARQ: size in bytes, -1 when the file cannot be found.
long long fileSize(std::string_view file);

// FILEREADONLY: whether the folder listing shows the read-only attribute.
bool fileReadOnly(std::string_view file);

// _DISKSPACE: free (kind 1 or absent) or total (kind 2) bytes of the drive or folder; -1 when
// the query fails.
double diskSpace(std::string_view drive = "", int kind = 1);

// EXISTEARQ: whether the file (made full, file name upper-cased, extension appended when given
// and missing) exists; an empty name counts as existing. With warn a missing file shows
// "Atenção!;Arquivo näo encontrado.;(name)".
bool fileExists(std::string_view file, std::string_view extension = "", bool warn = true);

}  // namespace files
