// EXISTETABELA and EXISTEINDICE: whether a table or index file exists, by the file test (which
// also looks along the SET PATH search path) or by a listing of exactly that location.
#pragma once

#include <string>
#include <string_view>

namespace tables {

// EXISTETABELA: name upper-cased (file-name part only on a case-sensitive host) with every
// ".DBF" removed, then name + ".DBF" tested. driver "" = cfg::associateDriver(table).
bool tableExists(std::string_view table, bool byListing = false, std::string_view driver = "");

// EXISTEINDICE: the same with the driver's index extension; driver "" = the default driver.
bool indexExists(std::string_view index, bool byListing = false, std::string_view driver = "");

}  // namespace tables
