// Opening and closing tables: ABREARQ (with its endless wait while another process holds the
// table), ARQCONS, FECHATABELA, DBPATH and the _ABRINDO text the error handler quotes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace tables {

// Open modes of ABREARQ's third argument.
inline constexpr int kOpenShared = 0;
inline constexpr int kOpenExclusive = 1;
inline constexpr int kOpenReadOnly = 3;

struct OpenOptions {
  std::vector<std::string> indexes;  // index files, attached in this order
  int mode = kOpenShared;            // 0 shared, 1 exclusive, 3 shared read-only; other = 0
  std::optional<int> order;          // order made active; none = leave as opened
  int area = 0;                      // 0: a new free area; other: the current area (closed first)
  std::string alias;                 // "" = from the table name
  std::string driver;                // "" = cfg::associateDriver(table)
  std::string connection;            // server drivers only
  std::string password;              // decrypts an encrypted table
};

// Arguments 1-9 of ABREARQ / ARQCONS (table, index list, mode, order, area, alias, driver,
// connection, password) as OpenOptions; the table itself is argument 1.
OpenOptions openOptionsFrom(std::span<rt::Value> args);

// ABREARQ: opens table (".DBF" optional, any case) with its indexes under an alias. While
// another process holds the file it shows "Arquivo (...) Sendo Usado. Aguarde Liberacao !!!"
// with the active users and tries again every 3 seconds, without limit. Other failures go to
// the error handler. Returns the work-area number; when a table is already open under the
// alias, selects it (and the order) and returns options.area as passed.
int openTable(std::string_view table, const OpenOptions& options = {});

// ARQCONS: opens the table when no area has the alias NOMEARQ(table) and returns true; when
// it is open, selects it (reopening it read-write in the same area when it was open read-only
// and the mode asks for writing, keeping record and scopes) and returns false.
bool openIfClosed(std::string_view table, const OpenOptions& options = {});

// FECHATABELA: closes the current work area; with a password the table is first encrypted.
void closeTable(std::string_view password = "");

// DBPATH: the full file name of the table open under alias (the current area when empty);
// "" when no such area is open.
std::string tablePath(std::string_view alias = "");

// _ABRINDO: while a table is being opened, its name as given followed by ", " and each index
// name; "" once the open is complete. Kept in the run-time variable _ABRINDO.
std::string openingText();

// The alias ABREARQ gives a table when none is passed: the name without "MEM:", only the part
// after the last separator, trimmed, blanks replaced by "_". "C:\DADOS\RIITEM.dbf" -> "RIITEM".
std::string aliasFor(std::string_view tableOrAlias);

}  // namespace tables
