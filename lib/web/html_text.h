// HTML named characters to bytes (HTMLTOCARAC) and URL encoding (STRURL).
#pragma once

#include <string>
#include <string_view>

namespace web {

// HTMLTOCARAC: the 67 named characters (&Aacute; ... &szlig;, &lt; &gt; &amp; &quot;) replaced,
// in a fixed order, by their ISO 8859-1 byte.
std::string htmlNamesToBytes(std::string_view text);

// STRURL: blank # : ? / & < | % > ; written as "%" and two lower-case hex digits, each input
// character encoded once.
std::string urlEncode(std::string_view text);

}  // namespace web
