// The customs-rates page the web tests read, shared by the routine's tests and the comparison of
// the page reader with libxml2's.
#pragma once

#include <string>

namespace web::testing_pages {

// The publisher's rate page as it is described: a table with one currency per row, name first,
// rate third; the page in ISO 8859-1 (as it says in its head), with an empty row, line breaks
// and tabs inside cells, and a second table that is not read.
inline const std::string kRatePage =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
    "<title>Taxas de c\xE2mbio</title></head>\r\n<body>\r\n<p>Taxas fiscais</p>\r\n"
    "<table border=1>\r\n"
    "<tr><th>Moeda</th><th>C&oacute;digo</th><th>Taxa</th></tr>\r\n"
    "<tr>\r\n\t<td>\r\n\t\tDOLAR DOS EUA\r\n\t</td><td>220</td><td> 5,1234 </td></tr>\r\n"
    "<tr><td>EURO</td><td>978</td><td>5,9876</td></tr>\r\n"
    "<tr></tr>\r\n"
    "<tr><td>IENE (Jap\xE3o)</td><td>470</td><td>0,0345</td></tr>\r\n"
    "<tr><td>DOLAR CANADENSE</td><td></td><td>3,8000</td></tr>\r\n"
    "</table>\r\n"
    "<table><tr><td>DOLAR de outra tabela</td><td>1</td><td>9,9999</td></tr></table>\r\n"
    "</body></html>\r\n";

}  // namespace web::testing_pages
