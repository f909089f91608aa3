// The CSV import run by the library console on a disk that fills up while the records are
// written: the write error goes through the error handler on the thread that runs the import,
// whose dialog ends the run as a failed write always has, and nothing is left under a final
// table name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/rodar_child.h"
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
  const testsupport::ChildRun run = testsupport::runRodar(data.path(), "_CSVDBF(\"E.CSV\",,,.F.)", 2u << 20);
  // No key answers the error dialog: the end of the input ends the run, as a failed write
  // always has.
  EXPECT_EQ(run.exitCode, 1);
  // The message names the table being built, TB and a number.
  const std::size_t name = run.out.find("/TB");
  ASSERT_NE(name, std::string::npos) << run.out;
  const std::string table = run.out.substr(name + 1, run.out.find(')', name) - name - 1);
  // The console writes its messages in UTF-8, lines ended by the pair.
  const std::string message =
      "Fim da entrada: o programa esperava uma tecla e a entrada padrão terminou. (Erro de gravação/escrita\r\n"
      "Espaço insuficiente no disco\r\n\r\nLibere espaço no disco\r\n(" +
      (data.path() / table).string() + ")\r\n(Erro do DOS 112))";
  EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
  EXPECT_EQ(table.substr(0, 2), "TB");
  EXPECT_EQ(table.substr(table.size() - 4), ".DBF");
  // No table under a final name, and the file imported as it was.
  for (const auto& e : fs::directory_iterator(data.path()))
    EXPECT_NE(e.path().filename().string().rfind("TM", 0), 0u) << e.path();
  EXPECT_EQ(testsupport::readFile(data / "E.CSV"), csv);
}

}  // namespace
