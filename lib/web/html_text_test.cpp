/*
 * Checks both text conversions against fixed inputs and outputs, and checks that the runtime
 * registry reaches each routine by its name.
 */
#include "lib/web/html_text.h"

#include <gtest/gtest.h>

#include "platform/runtime/registry.h"

namespace web {
namespace {

// The last cases show what stays as written: a name missing from the table (&nbsp;), one in the
// wrong case, one without its ";", and the empty text.
TEST(HtmlNamesToBytes, NamedCharactersBecomeLatin1Bytes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"&Aacute;gua &amp; &lt;b&gt; &quot;x&quot;", "\xC1gua & <b> \"x\""},
      {"S&atilde;o Jo&atilde;o &ccedil;&Ccedil; &szlig;&thorn;&THORN;", "S\xE3o Jo\xE3o \xE7\xC7 \xDF\xFE\xDE"},
      {"&copy; &reg; &Oslash;&ETH;&yacute;", "\xA9 \xAE \xD8\xD0\xFD"},
      {"&amp;lt;", "&lt;"},  // "&lt;" is replaced before "&amp;"
      {"&nbsp; &AACUTE; &aacute", "&nbsp; &AACUTE; &aacute"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(htmlNamesToBytes(c.in), c.out) << c.in;
}

// The "%20" case shows that the input is encoded once, with no check for codes that are already
// there.
TEST(UrlEncode, ListedCharactersBecomePercentCodesOnce) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a b%c", "a%20b%25c"},
      {" #:?/&<|%>;", "%20%23%3a%3f%2f%26%3c%7c%25%3e%3b"},
      {"%20", "%2520"},
      {"abc-_.~=+", "abc-_.~=+"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlEncode(c.in), c.out) << c.in;
}

TEST(HtmlAndUrl, RegisteredByName) {
  EXPECT_EQ(rt::registry().call("STRURL", {rt::Value("a b")}).text(), "a%20b");
  // The routine is found through its lower-case name, so this test expects registry lookups to
  // ignore case.
  EXPECT_EQ(rt::registry().call("htmltocarac", {rt::Value("&eacute;")}).text(), "\xE9");
}

}  // namespace
}  // namespace web
