/*
 * Two text conversions used by the runtime: one replaces a fixed list of HTML named characters
 * with their ISO 8859-1 bytes, and the other writes a fixed set of characters as percent codes.
 * Each plain function has a routine wrapper that returns any non-text argument unchanged.
 * kRegistration lists the two wrappers under the names HTMLTOCARAC and STRURL.
 */
#include "lib/web/html_text.h"

#include <array>

#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace web {

namespace {

struct NamedCharacter {
  std::string_view name;
  char latin1;  // its ISO 8859-1 byte
};

// Replaced in this order: "&amp;" comes after "&lt;" and "&gt;", so "&amp;lt;" becomes "&lt;".
constexpr std::array<NamedCharacter, 67> kNames{{
    {"&Aacute;", '\xC1'}, {"&aacute;", '\xE1'}, {"&Acirc;", '\xC2'},  {"&acirc;", '\xE2'},  {"&Agrave;", '\xC0'},
    {"&agrave;", '\xE0'}, {"&Aring;", '\xC5'},  {"&aring;", '\xE5'},  {"&Atilde;", '\xC3'}, {"&atilde;", '\xE3'},
    {"&Auml;", '\xC4'},   {"&auml;", '\xE4'},   {"&AElig;", '\xC6'},  {"&aelig;", '\xE6'},  {"&Eacute;", '\xC9'},
    {"&eacute;", '\xE9'}, {"&Ecirc;", '\xCA'},  {"&ecirc;", '\xEA'},  {"&Egrave;", '\xC8'}, {"&egrave;", '\xE8'},
    {"&Euml;", '\xCB'},   {"&euml;", '\xEB'},   {"&ETH;", '\xD0'},    {"&eth;", '\xF0'},    {"&Iacute;", '\xCD'},
    {"&iacute;", '\xED'}, {"&Icirc;", '\xCE'},  {"&icirc;", '\xEE'},  {"&Igrave;", '\xCC'}, {"&igrave;", '\xEC'},
    {"&Iuml;", '\xCF'},   {"&iuml;", '\xEF'},   {"&Oacute;", '\xD3'}, {"&oacute;", '\xF3'}, {"&Ocirc;", '\xD4'},
    {"&ocirc;", '\xF4'},  {"&Ograve;", '\xD2'}, {"&ograve;", '\xF2'}, {"&Oslash;", '\xD8'}, {"&oslash;", '\xF8'},
    {"&Otilde;", '\xD5'}, {"&otilde;", '\xF5'}, {"&Ouml;", '\xD6'},   {"&ouml;", '\xF6'},   {"&Uacute;", '\xDA'},
    {"&uacute;", '\xFA'}, {"&Ucirc;", '\xDB'},  {"&ucirc;", '\xFB'},  {"&Ugrave;", '\xD9'}, {"&ugrave;", '\xF9'},
    {"&Uuml;", '\xDC'},   {"&uuml;", '\xFC'},   {"&Ccedil;", '\xC7'}, {"&ccedil;", '\xE7'}, {"&Ntilde;", '\xD1'},
    {"&ntilde;", '\xF1'}, {"&lt;", '<'},        {"&gt;", '>'},        {"&amp;", '&'},       {"&quot;", '"'},
    {"&reg;", '\xAE'},    {"&copy;", '\xA9'},   {"&Yacute;", '\xDD'}, {"&yacute;", '\xFD'}, {"&THORN;", '\xDE'},
    {"&thorn;", '\xFE'},  {"&szlig;", '\xDF'},
}};

// Characters STRURL encodes.
constexpr std::string_view kUrlEncoded = " #:?/&<|%>;";

}  // namespace

std::string htmlNamesToBytes(std::string_view text) {
  std::string out(text);
  // Each name is replaced across the whole text before the next name is looked at, so table order
  // decides the result. Names must match exactly, case and ";" included, so "&AACUTE;" and
  // "&aacute" stay as written. The find avoids building a new string for the many names a text
  // does not hold.
  for (const auto& n : kNames)
    if (out.find(n.name) != std::string::npos) out = rt::replaceAll(out, n.name, std::string_view(&n.latin1, 1));
  return out;
}

std::string urlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Characters not in the list are copied as they are, bytes above 0x7F included. A listed
    // character is written as its high and low nibble: ':' is 0x3A and becomes "%3a". '%' is
    // itself listed, so "%20" becomes "%2520".
    if (kUrlEncoded.find(c) == std::string_view::npos) {
      out += c;
      continue;
    }
    auto b = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0x0F];
  }
  return out;
}

namespace {

rt::Value htmlNamesRoutine(std::span<rt::Value> args) {
  RT_FRAME("WSFUNC", "HTMLTOCARAC");
  const rt::Value& text = rt::arg(args, 0);
  // A value that is not text, such as a number or a nil, comes back untouched rather than raising
  // an error.
  return text.isText() ? rt::Value(htmlNamesToBytes(text.text())) : text;
}

rt::Value urlEncodeRoutine(std::span<rt::Value> args) {
  RT_FRAME("WSFUNC", "STRURL");
  const rt::Value& text = rt::arg(args, 0);
  return text.isText() ? rt::Value(urlEncode(text.text())) : text;
}

const rt::RoutineRegistration kRegistration{
    {"HTMLTOCARAC", htmlNamesRoutine},
    {"STRURL", urlEncodeRoutine},
};

}  // namespace

}  // namespace web
