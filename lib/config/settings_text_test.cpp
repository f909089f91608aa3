// The settings text as READMEMO reads it and PUTMEMO rewrites it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/config/settings_file.h"

namespace cfg {
namespace {

// A string literal converts to a key without a section, which searches the whole text. An empty
// expected value means the key is not found.
struct FindCase {
  const char* name;
  std::string text;
  SettingKey key;
  std::optional<std::string> expected;
};

// Edge cases traced through findSetting. The key is everything before "=", untrimmed, so "RDD "
// never equals "RDD". Only CR LF ends a line, so "RDD=X\nB=2" is a single line whose value is
// "X\nB=2", and a last line without CR LF is never seen. Brackets are stripped from the section
// name, so "[Imp]" looks for "[IMP]". A character-26 line is read like any other line.
TEST(FindSetting, ReadsAsTheFormatSays) {
  const std::string longLine(100000, 'x');
  const FindCase cases[] = {
      {"key matches without regard to case", "rdd=DBFCDX\r\n", "RDD", "DBFCDX"},
      {"blank before = is part of the key", "RDD =DBFCDX\r\n", "RDD", std::nullopt},
      {"leading blank kept, trailing removed", "RDD= DBFNTX  \r\n", "RDD", " DBFNTX"},
      {"last line without CR LF is not read", "A=1\r\nRDD=X", "RDD", std::nullopt},
      {"bare LF does not end a line", "RDD=X\nB=2\r\n", "B", std::nullopt},
      {"bare LF stays in the value", "RDD=X\nB=2\r\n", "RDD", "X\nB=2"},
      {"first matching line wins", "A=1\r\nA=2\r\n", "A", "1"},
      {"value after the first =", "A=b=c\r\n", "A", "b=c"},
      {"line without = yields itself", "FLAG\r\n", "FLAG", "FLAG"},
      {"key matched over its whole length", "RDDX=1\r\nRDD=2\r\n", "RDD", "2"},
      {"no section searches every section", "[S1]\r\nA=1\r\n[S2]\r\nB=2\r\n", "B", "2"},
      {"section limits the search", "A=0\r\n[S1]\r\nB=1\r\n[S2]\r\nA=2\r\n", SettingKey("s2", "A"), "2"},
      {"key outside its section not found", "A=0\r\n[S1]\r\nB=1\r\n", SettingKey("S1", "A"), std::nullopt},
      {"brackets in the section name ignored", "[IMP]\r\nP=LPT1\r\n", SettingKey("[Imp]", "p"), "LPT1"},
      {"character 26 line is just a line", "\x1A\r\nA=1\r\n", "A", "1"},
      {"100000-character line", "A=" + longLine + "\r\nB=2\r\n", "B", "2"},
      {"invalid bytes pass through", std::string("A=\xFF\x00\x80\r\n", 7), "A", std::string("\xFF\x00\x80", 3)},
      {"empty file", "", "A", std::nullopt},
  };
  // The case name is streamed into each failure so the failing row can be identified.
  for (const FindCase& c : cases) {
    EXPECT_EQ(findSetting(c.text, c.key), c.expected) << c.name;
  }
}

// An empty expected result means putSetting found the same value already stored and the file need
// not be written.
struct PutCase {
  const char* name;
  std::string before;
  SettingKey key;
  std::string value;
  bool erase;
  std::optional<std::string> after;  // nothing: the file is left alone
};

// Traces: "1  " is right-trimmed to "1" and equals the stored value, so the result is empty. "A=1
// " loses its trailing blanks on rewrite and also compares equal. "b" differs from the whole
// stored "b=c". An appended line uses the raw value, so "2  " keeps its blanks, while a changed
// line uses the trimmed one. Deleting a missing key still returns the normalised text. With no
// section, header lines are not a boundary, so both "A" lines change.
TEST(PutSetting, RewritesAsTheStoreDoes) {
  const PutCase cases[] = {
      {"new key appended", "A=1\r\n", "B", "2", false, "A=1\r\nB=2\r\n"},
      {"new key in an empty file", "", "B", "2", false, "B=2\r\n"},
      {"existing key changed, case of stored key replaced", "a=1\r\nB=2\r\n", "A", "9", false, "A=9\r\nB=2\r\n"},
      {"equal value leaves the file alone", "A=1\r\n", "A", "1  ", false, std::nullopt},
      {"equal ignoring stored trailing blanks", "A=1   \r\n", "A", "1", false, std::nullopt},
      {"value holding = compared whole", "A=b=c\r\n", "A", "b", false, "A=b\r\n"},
      {"changed value stored without trailing blanks", "A=1\r\n", "A", "2  ", false, "A=2\r\n"},
      {"new value keeps its trailing blanks", "", "A", "2  ", false, "A=2  \r\n"},
      {"delete leaves no blank line", "A=1\r\nB=2\r\nC=3\r\n", "B", "", true, "A=1\r\nC=3\r\n"},
      {"delete every matching line", "B=1\r\nA=1\r\nb=2\r\n", "B", "", true, "A=1\r\n"},
      {"delete of a missing key normalises", "  A=1  \r\n\r\nB=2\r\n", "X", "", true, "A=1\r\n\r\nB=2\r\n"},
      {"leading blank lines and blanks go", "\r\n\r\n  A=1\r\n\tB=2\r\n", "C", "3", false,
       "A=1\r\nB=2\r\nC=3\r\n"},
      {"character 26 line dropped", "A=1\r\n\x1A\r\n", "B", "2", false, "A=1\r\nB=2\r\n"},
      {"bare LF splits lines on rewrite", "A=1\nB=2\r\n", "C", "3", false, "A=1\r\nB=2\r\nC=3\r\n"},
      {"missing final CR LF gets one", "A=1", "B", "2", false, "A=1\r\nB=2\r\n"},
      {"new section appended after a blank line", "A=1\r\n", SettingKey("Impressao", "PORTA"), "LPT1", false,
       "A=1\r\n\r\n[IMPRESSAO]\r\nPORTA=LPT1\r\n"},
      {"new section in an empty file", "", SettingKey("Impressao", "PORTA"), "LPT1", false,
       "[IMPRESSAO]\r\nPORTA=LPT1\r\n"},
      {"key added at the end of its section", "[S1]\r\nA=1\r\n[S2]\r\nA=2\r\n", SettingKey("s1", "B"), "3", false,
       "[S1]\r\nA=1\r\nB=3\r\n[S2]\r\nA=2\r\n"},
      {"only the section's key changes", "[S1]\r\nA=1\r\n[S2]\r\nA=2\r\n", SettingKey("S2", "A"), "9", false,
       "[S1]\r\nA=1\r\n[S2]\r\nA=9\r\n"},
      {"equal value inside the section", "[S1]\r\nA=1\r\n", SettingKey("S1", "A"), "1", false, std::nullopt},
      {"without a section every line is walked", "[S1]\r\nA=1\r\n[S2]\r\nA=2\r\n", "A", "5", false,
       "[S1]\r\nA=5\r\n[S2]\r\nA=5\r\n"},
  };
  for (const PutCase& c : cases) {
    EXPECT_EQ(putSetting(c.before, c.key, c.value, c.erase), c.after) << c.name;
  }
}

// 60 words of 8 characters plus "X=" make 482 characters. Rewrapped at 254 columns they need at
// least two lines, and the appended "A=1" makes at least three, each checked no longer than 254.
TEST(PutSetting, LongLinesAreRewrappedAt254Columns) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "palavra ";
  std::optional<std::string> out = putSetting("X=" + words + "\r\n", "A", "1", false);
  ASSERT_TRUE(out);
  std::size_t start = 0;
  int lines = 0;
  for (std::size_t end; (end = out->find("\r\n", start)) != std::string::npos; start = end + 2, ++lines) {
    EXPECT_LE(end - start, 254u) << "line " << lines;
  }
  EXPECT_GE(lines, 3);
  EXPECT_EQ(findSetting(*out, "A"), "1");

  // A 100 000-character line without blanks is cut, never a crash.
  std::optional<std::string> huge = putSetting(std::string(100000, 'z') + "\r\n", "A", "1", false);
  ASSERT_TRUE(huge);
  EXPECT_EQ(findSetting(*huge, "A"), "1");
}

// The first rewrite leaves the text normalised. So adding "Z" and then erasing it must give back
// exactly that text, not just an equivalent one.
TEST(PutSetting, RewritingIsStable) {
  // What PUTMEMO wrote reads back, and writing the same value again changes nothing.
  std::string text = "[IMP]\r\nP=1\r\n";
  std::optional<std::string> once = putSetting(text, SettingKey("IMP", "Q"), "abc", false);
  ASSERT_TRUE(once);
  EXPECT_EQ(findSetting(*once, SettingKey("IMP", "Q")), "abc");
  EXPECT_EQ(putSetting(*once, SettingKey("IMP", "Q"), "abc", false), std::nullopt);
  std::optional<std::string> other = putSetting(*once, "Z", "1", false);
  ASSERT_TRUE(other);
  EXPECT_EQ(putSetting(*other, "Z", "", true), *once);
}

}  // namespace
}  // namespace cfg
