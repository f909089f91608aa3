// The CSV import run by the library console on a disk that fills up while the records are
// written: the write error goes through the error handler on the thread that runs the import,
// whose dialog ends the run as a failed write always has, and nothing is left under a final
// table name.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ImportE2e, AFullDiskEndsTheRunThroughTheErrorHandler) {
  testsupport::TempDir data;
  // Several pieces of the file, a table of about 5 MB; no file may grow past 2 MB.
  std::string csv = "Codigo;Descricao;Preco\r\n";
  for (int i = 1; csv.size() < 6000000; ++i)
    csv += std::to_string(i) + ";\"Produto numero " + std::to_string(i) + "; caixa\";" + std::to_string(i % 97) +
           ",50\r\n";
  testsupport::writeFile(data / "E.CSV", csv);
  const fs::path out = data / "saida.txt";
  // The write that goes past the limit fails (as on a full disk) instead of ending the process;
  // Enter answers the error dialog.
  const std::string cmd = "cd '" + data.path().string() + "' && trap '' XFSZ && ulimit -f 2048 && printf '\\r' | " +
                          "timeout 120 '" + testsupport::buildDir() + "/rodar' -e '_CSVDBF(\"E.CSV\",,,.F.)' >'" +
                          out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string text = testsupport::readFile(out);
  const std::regex writeError("Error DBFNTX/1011  Erro de escrita: " + data.path().string() +
                              "/TB[0-9]+\\.DBF\\( DOS ERROR 112\\)");
  std::smatch found;
  EXPECT_TRUE(std::regex_search(text, found, writeError)) << text;
  EXPECT_NE(text.find("Called from HBCFGCRV->_CSVDBF("), std::string::npos) << text;
  // No table under a final name, and the file imported as it was.
  for (const auto& e : fs::directory_iterator(data.path()))
    EXPECT_NE(e.path().filename().string().rfind("TM", 0), 0u) << e.path();
  EXPECT_EQ(testsupport::readFile(data / "E.CSV"), csv);
}

}  // namespace
