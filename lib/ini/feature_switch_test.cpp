/*
 * Tests `featureOn` with each kind of switch value built by evaluating expression text, and with
 * importer codes read from register tables opened in a temporary folder.
 */
#include "lib/ini/feature_switch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lib/tables/table_open.h"
#include "platform/expr/expr.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace ini {
namespace {

TEST(ChkVarIni, TheAnswerOfEachKindOfSwitch) {
  struct Case {
    const char* definition;  // the expression the INI file would have defined
    rt::Value importer;
    bool dflt;
    bool expected;
  };
  // `expr::evaluate` gives the variable a logical, block, text or number, as the INI file would.
  // "geral " is right-trimmed and upper-cased, so it answers yes even with no importer.
  const Case cases[] = {
      {".T.", rt::Value("1"), false, true},
      {".F.", rt::Value("1"), true, false},
      {"{|| .T.}", rt::Value("1"), false, true},
      {"{|| 7}", rt::Value("1"), true, true},  // a result that is not a logical: the default
      {"\"GERAL\"", rt::Value("999"), false, true},
      {"\"geral \"", rt::Value(), false, true},
      {"\"123,456\"", rt::Value("456"), false, true},
      {"\"123,456\"", rt::Value(789), false, false},
      {"\"123,456\"", rt::Value(123), false, true},
      {"\"!123\"", rt::Value("123"), false, false},
      {"\"!123\"", rt::Value("456"), false, true},
      {"\"!GERAL\"", rt::Value("123"), false, true},
      {"\"!GERAL\"", rt::Value("GER"), true, false},
      {"\"123\"", rt::Value(), true, true},  // no importer known: the default
      {"\"!123\"", rt::Value(), false, false},
      {"15", rt::Value("15"), true, true},  // a number is no switch
  };
  for (const Case& c : cases) {
    rt::variables().set("LRECURSO", expr::evaluate(c.definition));
    EXPECT_EQ(featureOn("LRECURSO", c.importer, c.dflt), c.expected) << c.definition;
  }
  // Erased so the switch does not carry into other tests; LNAOEXISTE is never set, so it falls
  // back to `dflt` either way.
  rt::variables().erase("LRECURSO");
  EXPECT_TRUE(featureOn("LNAOEXISTE", rt::Value("1"), true));
  EXPECT_FALSE(featureOn("LNAOEXISTE", rt::Value("1")));
}

TEST(ChkVarIni, TheImporterOfTheOpenRegister) {
  if (std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-dbf missing";
  testsupport::TempDir dir;
  // Keeps the script's tables and `openTable` in the same temporary folder.
  testsupport::ScopedChdir here(dir.path());
  const std::string script =
      "import dbf\n"
      "for name, code in (('RIREGI', '456'), ('RIREGIES', '123')):\n"
      "    t = dbf.Table(name + '.DBF', 'IMPORTADOR C(6); NOME C(10)', dbf_type='db3', codepage='cp850')\n"
      "    t.open(dbf.READ_WRITE)\n"
      "    t.append((code, 'x'))\n"
      "    t.close()\n";
  testsupport::writeFile(dir / "make.py", script);
  ASSERT_EQ(std::system("/usr/bin/python3 make.py"), 0);
  rt::variables().set("CRECURSO", rt::Value("!123"));
  // With no code and a list that does not begin with GERAL, the default comes back unchanged,
  // without the "!" inversion.
  EXPECT_TRUE(featureOn("CRECURSO", rt::Value(), true));  // no register open: the default
  tables::openTable("RIREGI");
  tables::openTable("RIREGIES");
  // RIREGI's only record holds 456, which is not in "!123", so the inverted answer is true.
  EXPECT_TRUE(featureOn("CRECURSO"));         // importer 456
  EXPECT_FALSE(featureOn("CRECURSO", {}, false, true));  // importer 123 of RIREGIES
  ts::store().closeAll();
  rt::variables().erase("CRECURSO");
}

}  // namespace
}  // namespace ini
