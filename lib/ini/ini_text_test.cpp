/*
 * Checks the INI text rules against fixed inputs. It covers how CR LF alone cuts lines, the NUL
 * test for binary text, and the kind, type, name and value parseIniLine gives for each sample
 * line. It also checks how splitElementName takes a list element's name apart. Each table row
 * states the full expected IniLine, and the failure output names the line that broke. No files or
 * shared state are used.
 */
#include "lib/ini/ini_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ini {
namespace {

TEST(IniLines, OnlyCrLfEndsALineAndTheLastOneNeedsIt) {
  EXPECT_EQ(iniLines("A=1\r\nB=2\r\nC=3"), (std::vector<std::string>{"A=1", "B=2"}));
  EXPECT_EQ(iniLines("A=1\r\n\r\nB=2\r\n"), (std::vector<std::string>{"A=1", "", "B=2"}));
  // A bare LF belongs to the line: a file of LF lines is one unfinished line.
  EXPECT_EQ(iniLines("A=1\nB=2\n"), (std::vector<std::string>{}));
  // The bare LF stays inside the line's text.
  EXPECT_EQ(iniLines("A=1\nB=2\r\n"), (std::vector<std::string>{"A=1\nB=2"}));
  EXPECT_EQ(iniLines(""), (std::vector<std::string>{}));
}

TEST(IniLines, NulBytesMarkABinaryFile) {
  // The explicit length keeps the embedded NUL byte, which a plain literal would cut off at.
  EXPECT_TRUE(looksBinary(std::string("MZ\x90\0\x03", 5)));
  EXPECT_FALSE(looksBinary("CNOME=Ação\r\n"));
}

TEST(IniLine, WhatEachLineDefines) {
  struct Case {
    const char* line;
    LineKind kind;
    char type;
    const char* name;
    const char* value;
  };
  // The type letter is upper-cased ("cnome" gives 'C'), while the name keeps its case as written.
  const Case cases[] = {
      {"CIMPRESSORA=lpt1", LineKind::Definition, 'C', "IMPRESSORA", "lpt1"},
      {"cnome= abc", LineKind::Definition, 'C', "nome", " abc"},
      {"NSETYEAR=1950", LineKind::Definition, 'N', "SETYEAR", "1950"},
      {"LIMPRIME=.T.", LineKind::Definition, 'L', "IMPRIME", ".T."},
      {"dHOJE=CTOD(\"01/02/20\")", LineKind::Definition, 'D', "HOJE", "CTOD(\"01/02/20\")"},
      {"F TAXA =1.5=2", LineKind::Definition, 'F', "TAXA", "1.5=2"},
      {"BACAO={|| .T.}", LineKind::Definition, 'B', "ACAO", "{|| .T.}"},
      {"CLISTA[2]=x", LineKind::Definition, 'C', "LISTA[2]", "x"},
      {"CLISTA [2][3]=x", LineKind::Definition, 'C', "LISTA [2][3]", "x"},
      {"//CNOME=X", LineKind::Skipped, 0, "", ""},
      {"[GERAL]", LineKind::Skipped, 0, "", ""},
      {"", LineKind::Skipped, 0, "", ""},
      {" CNOME=X", LineKind::Skipped, 0, "", ""},
      {"XNOME=X", LineKind::Skipped, 0, "", ""},
      {"Configuracao da loja", LineKind::NoEquals, 'C', "onfiguracao da loja", ""},
      {"C=abc", LineKind::BadName, 'C', "", "abc"},
      {"C1NOME=abc", LineKind::BadName, 'C', "1NOME", "abc"},
      {"CNO ME=abc", LineKind::BadName, 'C', "NO ME", "abc"},
      {"CLISTA[=x", LineKind::BadName, 'C', "LISTA[", "x"},
      {"CLISTA[]=x", LineKind::BadName, 'C', "LISTA[]", "x"},
      {"CLISTA[2]X=x", LineKind::BadName, 'C', "LISTA[2]X", "x"},
  };
  // Streaming c.line into each check tells which row failed.
  for (const Case& c : cases) {
    IniLine got = parseIniLine(c.line);
    EXPECT_EQ(got.kind, c.kind) << c.line;
    EXPECT_EQ(got.type, c.type) << c.line;
    EXPECT_EQ(got.name, c.name) << c.line;
    EXPECT_EQ(got.value, c.value) << c.line;
  }
}

TEST(IniLine, ElementNamesSplitIntoListAndIndexes) {
  std::string list;
  std::vector<std::string> indexes;
  // Blanks around the brackets and inside them are trimmed, and an index may be any text, such as
  // "N+1".
  ASSERT_TRUE(splitElementName("LISTA [ 2 ][N+1]", list, indexes));
  EXPECT_EQ(list, "LISTA");
  EXPECT_EQ(indexes, (std::vector<std::string>{"2", "N+1"}));
  EXPECT_FALSE(splitElementName("LISTA", list, indexes));
  // An empty list name before "[" fails isVariableName, so the split fails.
  EXPECT_FALSE(splitElementName("[2]", list, indexes));
}

}  // namespace
}  // namespace ini
