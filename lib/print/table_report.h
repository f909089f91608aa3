// RELGERAL: a table-driven listing for a text printer. Lists say what to print:
//
//   tables      {"CLIENTES", "PEDIDOS|PEDIDOS1", ...}: table [| index]; table n is opened into
//               a work area whose number is kept in NAREATMPnn (two digits)
//   conditions  {while, skip, start, filter} expression texts (the last three may be "")
//   page        {title ("R E L A T O R I O"), lines per page (60), widest column (80), text
//               at the start of every page, text under the first rule, text under the
//               column-heading rule}
//   headings    {{text, column, rows to advance (0), times to print (1)}, ...}
//   details     {{expression or "#literal", column, rows to advance (0), times (1), table
//               number, key expression}, ...}
//
// A page (rows counted from 0; widest W; rule width R = 136, or 230 when W > 80):
//   row 1   the customer line twice at column 0, "PAG..: nnn" at column W - 15
//   row 2   the title centred in W twice, "DATA.: <date>" at column W - 15, CCOMP
//   row 3   R "-"
//   row 5   R "-", CDESCOMP, the text under the first rule
//   row 6   the headings; then CCOMP, R "-", CDESCOMP, the text under the heading rule
//   then one detail group per record; past the lines per page, the page-end rule
//   CCOMP + "---... Corvan Informatica --" (R wide) + CDESCOMP and a new page.
// The customer line is the installation setting CLIENTE_REL (READMEMO's default file);
// CCOMP and CDESCOMP are the host's condensed-print sequences ("" when not defined).
#pragma once

#include "platform/runtime/value.h"

namespace lprint {

inline constexpr const char* kCustomerSetting = "CLIENTE_REL";

// The page-end rule of a rule width.
std::string pageEndRule(int ruleWidth);

// RELGERAL(tables, conditions, page, headings, details). Prints on the current print target.
void tableReport(const rt::Value& tables, const rt::Value& conditions, const rt::Value& page,
                 const rt::Value& headings, const rt::Value& details);

}  // namespace lprint
