// Table drivers: which driver a table is opened with (ASSOCIATABELA) and what kind a driver
// name is (ISDBSQL, ISDBLETO). Only the DBF driver exists; the "SQL" and "LETO" names are
// recognised so that the compatibility stubs can keep the DBF behaviour the only one in force.
#pragma once

#include <string>
#include <string_view>

namespace cfg {

// The process-wide default driver ("DBFNTX" unless start-up chose another).
std::string defaultDriver();

// ASSOCIATABELA: the default driver, or, when that is not DBFNTX and the run-time variable
// ATABELARDD is a list of {wildcard pattern, driver}, the driver of the first pattern that
// matches the table's base name.
std::string associateDriver(std::string_view table);

// ISDBSQL / ISDBLETO: whether the driver name (the default one when empty) contains "SQL" /
// "LETO".
bool isSqlDriver(std::string_view driver = "");
bool isLetoDriver(std::string_view driver = "");

// The index extension of a driver (".NTX" for DBFNTX, ".CDX" for DBFCDX).
std::string indexExtension(std::string_view driver);

}  // namespace cfg
