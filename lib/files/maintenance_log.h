// The library's plain-text logs.
//
// GRAVALOG appends an entry to a named log (MANUT.LOG, ERRO.LOG, LOCK.LOG, ARQTMP.LOG...):
//
//   ________________________________________________________________________________   (80 "_")
//   Terminal/Usuário: <network name>/<USERNAME>[/<CUSERLOG>]
//   [<c_Versao>  ]Data: <today in the start-up date format> as hh:mm
//   <entry text, "#;#" turned into line breaks>
//
// (without header only the entry text). Lines end in CR LF. The file is kept below 63000
// characters by cutting its oldest text from the front; the header lines are not counted.
// Writers in several processes are serialised by a lock on the log file (see the .cpp), so two
// runs appending at the same moment lose no entry.
//
// _GRAVALOG keeps the program's operations log (<program>.LOG, semicolon-separated, rotated
// once it passes 5000000 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/files.h"
#include "platform/runtime/status.h"
#include "platform/runtime/value.h"

namespace files {

inline constexpr std::size_t kLogLimit = 63000;           // characters kept before a new entry
inline constexpr long long kOperationsLogRotation = 5000000;  // bytes

// GRAVALOG(file, value, withHeader, withLineBreak). The value is turned into text as X_TO_C
// does (lists joined by a blank). The file name is used as passed (no folder: working folder).
// A write that fails shows "Erro <os code> ao gravar o arquivo <file>" in an alert box.
void writeLog(const std::string& file, const rt::Value& value, bool withHeader = true,
              bool withLineBreak = true);

// The content GRAVALOG writes, from the existing content (pure; no file access): the old text cut
// to the size limit, then the header (when `header` is not empty) and the entry text.
std::string composeLog(std::string_view existing, std::string_view header, std::string_view entryText);
// The entry text of a value: X_TO_C with blank list separator, "#;#" -> CR LF, CR LF appended
// when withLineBreak.
std::string logEntryText(const rt::Value& value, bool withLineBreak);
// The three header lines as GRAVALOG writes them now: the underscores, the station line and
// the date line, each ended by CR LF (the entry text follows directly).
std::string logHeader();

// How GRAVALOG cuts a log from the front, in place: copies bytes [from, end) of the log to its
// start, chunk by chunk in file order, then cuts the log to end - from. At every moment each
// byte of that text is at its new place or still at its old one, in order, so a death midway
// loses nothing (part of the text is then there twice). `stopAfterChunks` stops after that many
// chunks, as such a death would (tests).
rt::Status moveTailToFront(os::File& log, std::uint64_t from, std::uint64_t end,
                           std::size_t stopAfterChunks = static_cast<std::size_t>(-1));

// _GRAVALOG(identifier, text, newRecord). Nothing is written when the upper-cased identifier
// occurs in the upper-cased log file name.
void writeOperationsLog(const std::string& identifier, const std::string& text, bool newRecord = true);
// The operations log's name: the program's full file name, upper-cased, ".EXE" -> ".LOG" (a name
// without ".EXE" gets ".LOG" appended).
std::string operationsLogName();

}  // namespace files
