// The sample table browse (_DBEDITA) tried in a real terminal through rodar: a person moves to a
// cell, edits it and leaves; the table is made by Debian's python3-dbf and read back with
// python3-dbfread, so what changed on disk is told by tools that are not ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "<popen failed>";
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (int rc = ::pclose(p); rc != 0) out += "<exit " + std::to_string(rc) + ">";
  return out;
}

const char* kMakeItems = R"(
import dbf, sys
t = dbf.Table(sys.argv[1], 'ITEM C(3); NCM C(8); QTDE N(15,5); PESOUNIT N(15,5); PESOTOT N(15,5); '
              'FOBUNIT N(17,7); FOBTOT N(17,7); DESCRICAO C(30)', dbf_type='db3', codepage='cp850')
t.open(dbf.READ_WRITE)
for i in range(1, 31):
    t.append(('%3d' % i, '7318%04d' % i, i * 1.5, 0.25, i * 0.375, 2.5, i * 3.75 + (0.5 if i == 2 else 0),
              'Peça número %d' % i))
t.close()
)";

std::string dump(const std::string& table) {
  return run("/usr/bin/python3 " + testsupport::shellQuote(testsupport::sourceDir() + "/tests/tools/dbf_tool.py") +
             " dump " + testsupport::shellQuote(table) + " 2>&1");
}

TEST(TableEditorInATerminal, OneCellEditedInTheSampleBrowseIsTheOnlyChangeOnDisk) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("/usr/bin/python3 -c 'import dbf, dbfread' 2>/dev/null") != 0) GTEST_SKIP() << "python3-dbf missing";
  testsupport::TempDir dir;
  const std::string table = (dir.path() / "RIITEM.DBF").string();
  ASSERT_EQ(run("/usr/bin/python3 -c " + testsupport::shellQuote(kMakeItems) + " " + testsupport::shellQuote(table)), "");
  const std::string before = dump(table);

  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start("cd " + testsupport::shellQuote(dir.path().string()) + " && LANG=C.UTF-8 " +
                         testsupport::shellQuote(testsupport::buildDir() + "/rodar") +
                         " -e '_DBEDITA()'; echo \"FIM=$?\"; sleep 60"));
  ASSERT_TRUE(tmux.waitFor("Quantidade")) << tmux.capture();
  const std::string pane = tmux.capture();
  // The headings and the first record as the masks show them: digits of the item, the NCM cut by
  // points, numbers with "." for thousands and "," for decimals; the FOB difference of record 2.
  // The footing row "Total" is the browse's last row (11), so the item column is as wide as it.
  EXPECT_NE(pane.find("\n   Item  N.C.M.     Quantidade        Peso Unitário     Peso Total\n"
                      "   1     7318.00.01           1,50000           0,25000           0,37500   ▓\n"
                      "   2     7318.00.02           3,00000           0,25000           0,75000   ░\n"),
            std::string::npos)
      << pane;
  EXPECT_NE(pane.find("   9     7318.00.09          13,50000           0,25000           3,37500   ░\n"
                      "   Total" + std::string(68, ' ') + "v\n"),
            std::string::npos)
      << pane;
  // Down to record 2, to the last column, Enter edits the description.
  ASSERT_TRUE(tmux.send("Down") && tmux.send("C-End"));
  ASSERT_TRUE(tmux.waitFor("Descri")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Enter") && tmux.send("C-y") && tmux.send("-l 'Arruela lisa'"));
  ASSERT_TRUE(tmux.waitFor("Arruela lisa")) << tmux.capture();
  // Enter stores it; on the last column the browse goes back to the first one.
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.waitFor("Quantidade")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Escape"));
  ASSERT_TRUE(tmux.waitFor("FIM=")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("FIM=0"), std::string::npos) << tmux.capture();

  std::string expected = before;
  const std::string was = "\"DESCRICAO\": \"Peça número 2\"";
  std::size_t at = expected.find(was);
  ASSERT_NE(at, std::string::npos) << before;
  expected.replace(at, was.size(), "\"DESCRICAO\": \"Arruela lisa\"");
  EXPECT_EQ(dump(table), expected);
}

}  // namespace
