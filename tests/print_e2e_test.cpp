// A report printed by a program of the system, run as a person would run it: rodar loads the
// printer of a printer table written by python3-dbf and prints a table-driven listing on the
// printer's device with the printer's sequences.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/ampliar_run.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::runBuiltProgram;

TEST(PrintE2e, TheLoadedPrinterPrintsAListingOnItsDevice) {
  testsupport::TempDir dir;
  const std::string tool = "/usr/bin/python3 " + testsupport::sourceDir() + "/tests/tools/printer_tables.py ";
  const std::string folder = dir.path().string();
  ASSERT_EQ(std::system((tool + "make-printers '" + folder + "/CONFIMP.DBF' " +
                         R"~('[["PADRAO", "SAIDA\\REL.PRN", "Chr( 27 ) + Chr( 15 )", false]]')~")
                            .c_str()),
            0);
  ASSERT_EQ(std::system((tool + "make-stations '" + folder + "/TERMIMP.DBF' " + R"~('[["CAIXA01", 1], ["CAIXA02", 1]]')~").c_str()),
            0);
  std::filesystem::create_directory(dir / "SAIDA");
  auto r = runBuiltProgram(
      "rodar", dir.path(),
      "-e 'LERIMP()' -e 'CCOMP := COMP_ON' -e 'CDESCOMP := \"\"' -e 'ABREARQ(\"TERMIMP\")' "
      "-e 'RELGERAL({}, {\"!EOF()\", \"\", \"\", \"\"}, {\"ESTACOES\", 60, 80}, {{\"ESTACAO\", 0}}, {{\"ESTACAO\", 2, 1, 1}})'",
      "\\r");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string report = testsupport::readFile(dir / "SAIDA" / "REL.PRN");
  EXPECT_NE(report.find("PAG..: 001"), std::string::npos) << report;
  EXPECT_NE(report.find("\r\n  CAIXA01        \r\n  CAIXA02        \r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\x1B\x0F" + std::string(136, '-')), std::string::npos) << "the printer's condensed print";
}

}  // namespace
