// Work tables and small structure questions: DBCREATETEMP (an indexed temporary table, in
// memory when possible), DUPLREG (copies of records appended to the current table),
// APAGATABELA, ACREATESTRUCT, TAMANHOCAMPO and DATABASEINFO.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace tables {

struct TempKey {
  std::string key;
  std::string condition;  // "" = every record
};

struct TempTableRequest {
  rt::Value fields;                // nil/empty: the current table's structure; a list of names:
                                   // those fields of the current table; else a structure
  std::vector<TempKey> keys;
  std::optional<bool> inMemory;    // none or true: in memory when it works (TEMPMEM decides when set)
  std::string driver;              // "" = the work-table driver (the default driver)
  std::string alias;               // "" = the table's name
  bool descending = false;
};

// DBCREATETEMP: creates, opens (exclusively, selected) and indexes the temporary table; returns
// its alias, "" when it could not be opened. Creation and open failures are written to
// ERRO.LOG; a creation failure other than "no memory file system" is raised again to the
// error handler.
std::string createTempTable(const TempTableRequest& request);

// DUPLREG: appends to the current table a copy of the current record (no condition), or of
// every record from the current one (from the first when fromCurrent is false) for which the
// condition (expression text or block) is true, with the replacements {field, value} stored in
// each copy. The current record is the same afterwards.
void duplicateRecords(const rt::Value& condition, const rt::Value& replacements, bool fromCurrent = true);

// APAGATABELA: deletes the table file (name upper-cased, ".DBF" once); true when the table no
// longer exists afterwards.
bool dropTable(std::string_view table, std::string_view driver = "");

// ACREATESTRUCT: {name, type, length, decimals} of each named field that exists, from the
// alias of "alias->field" or else from `table` (opened for the call when it was closed) or the
// current area. The selected area is selected again.
rt::Value fieldsStructure(const std::vector<std::string>& names, std::string_view table = "");

// TAMANHOCAMPO: the length of the field "alias->field" (the current area without alias); 0 when
// there is no such field. A closed alias is opened shared read-only for the question.
int fieldLength(std::string_view qualifiedField);

// DATABASEINFO: the default driver's name, with " - " and SR_VERSION() for an SQL driver.
std::string databaseInfo();

}  // namespace tables
