// ampliar run as a person runs it: in a data folder, keys piped to it. The tables are written
// by Debian's python3-dbf and read back by python3-dbfread (tests/tools/dbf_tool.py), so what
// we check is what independent programs see in the files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/paths.h"
#include "tests/support/ampliar_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;

std::string program() { return testsupport::buildDir() + "/ampliar"; }
std::string dbfTool() { return "/usr/bin/python3 " + testsupport::sourceDir() + "/tests/tools/dbf_tool.py"; }

bool haveDbfModules() { return std::system("/usr/bin/python3 -c 'import dbf, dbfread' 2>/dev/null") == 0; }

using testsupport::RunResult;
using testsupport::runAmpliar;

std::vector<std::string> lines(const std::string& text, const std::string& eol = "\n") {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(eol, start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + eol.size();
  }
  return out;
}

// dbfread's view of a table: the structure line, then one line per record.
std::vector<std::string> dump(const fs::path& file) {
  std::string out;
  FILE* p = popen((dbfTool() + " dump '" + file.string() + "'").c_str(), "r");
  char buf[4096];
  std::size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  return lines(out);
}

std::map<std::string, std::string> snapshotBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = readFile(e.path());
  return files;
}

class Ampliar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDbfModules()) GTEST_SKIP() << "python3-dbf / python3-dbfread missing for /usr/bin/python3";
    data_ = dir_.path() / "dados";
    ASSERT_EQ(std::system((dbfTool() + " make '" + data_.string() + "'").c_str()), 0);
  }
  testsupport::TempDir dir_;
  fs::path data_;
};

// The structure line with one field's width changed.
std::string widened(std::string structure, const std::string& field, int from, int to) {
  std::string was = "[\"" + field + "\", \"C\", " + std::to_string(from) + ", 0]";
  std::string now = "[\"" + field + "\", \"C\", " + std::to_string(to) + ", 0]";
  std::size_t at = structure.find(was);
  if (at != std::string::npos) structure.replace(at, was.size(), now);
  return structure;
}

void expectWidened(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   const std::string& field, const std::string& what) {
  ASSERT_EQ(before.size(), after.size()) << what;
  ASSERT_FALSE(before.empty()) << what;
  EXPECT_EQ(widened(before[0], field, 14, 20), after[0]) << what;
  for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << what << " record " << i;
}

TEST_F(Ampliar, WithoutArgumentPrintsUsageAndTouchesNothing) {
  auto files = snapshotBytes(data_);
  RunResult r = runAmpliar(data_, "", "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), 4u) << r.out;
  EXPECT_EQ(out[0], "Ampliar versao novembro 2016");
  EXPECT_EQ(out[1], "Informe " + fs::canonical(program()).string() + " nTamanho");
  EXPECT_EQ(out[2], "Ex.");
  EXPECT_EQ(out[3], fs::canonical(program()).string() + " 20");
  EXPECT_EQ(snapshotBytes(data_), files);
}

TEST_F(Ampliar, RefusesAWidthThatIsNotAPositiveNumber) {
  auto files = snapshotBytes(data_);
  for (const char* arg : {"abc", "0", "-5"}) {
    RunResult r = runAmpliar(data_, arg, "SS");
    EXPECT_EQ(r.exitCode, 1) << arg;
    EXPECT_NE(r.out.find("Tamanho invalido"), std::string::npos) << arg << ": " << r.out;
    EXPECT_EQ(snapshotBytes(data_), files) << arg;
  }
}

TEST_F(Ampliar, WidensEveryTableKeepingEveryOtherByteOfData) {
  const char* items[] = {"RIITEM.DBF", "RINFES.DBF", "CEITEM.DBF"};
  const char* products[] = {"LOJA1/ANTIGA/RIPROD.DBF", "LOJA1/RIPROD.DBF", "LOJA2/RIPROD.DBF", "RIPROD.DBF"};
  std::map<std::string, std::vector<std::string>> before;
  for (const char* t : items) before[t] = dump(data_ / t);
  for (const char* t : products) before[t] = dump(data_ / t);
  const std::string hidden = readFile(data_ / ".oculta" / "RIPROD.DBF");

  RunResult r = runAmpliar(data_, "20", "SS");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  for (const char* t : items) expectWidened(before[t], dump(data_ / t), "PRODUTO", t);
  for (const char* t : products) expectWidened(before[t], dump(data_ / t), "CODIGO", t);
  EXPECT_EQ(readFile(data_ / ".oculta" / "RIPROD.DBF"), hidden) << "hidden folders are not searched";
  std::vector<std::string> liitem = dump(data_ / "LIITEM.DBF");
  ASSERT_EQ(liitem.size(), 1u);
  EXPECT_EQ(liitem[0], "[[\"PRODUTO\", \"C\", 20, 0]]");

  // The search is depth first, each folder in name order, the data folder's own file included.
  std::vector<std::string> out = lines(r.out);
  std::vector<std::string> expected{"Lendo sub-pastas de produtos... "};
  const std::string root = fs::canonical(data_).string();
  for (std::size_t i = 0; i < 4; ++i) {
    expected.push_back("Processando... " + std::to_string(i + 1) + " / 4 " + root + "/" + products[i]);
    expected.push_back("");
  }
  EXPECT_EQ(out, expected) << r.out;

  // MANUT.LOG: one entry per changed table (the created LIITEM has none).
  std::vector<std::string> log = lines(readFile(data_ / "MANUT.LOG"), "\r\n");
  int entries = 0, concluded = 0;
  for (const auto& l : log) {
    entries += l == std::string(80, '_');
    concluded += l.rfind("Concluido as ", 0) == 0;
  }
  EXPECT_EQ(entries, 7);
  EXPECT_EQ(concluded, 7);
  EXPECT_FALSE(fs::exists(data_ / "TMP.SWP"));
}

TEST_F(Ampliar, AnsweringNoSkipsRiitemAndRinfes) {
  const std::string riitem = readFile(data_ / "RIITEM.DBF");
  const std::string rinfes = readFile(data_ / "RINFES.DBF");
  std::vector<std::string> ceitem = dump(data_ / "CEITEM.DBF");
  RunResult r = runAmpliar(data_, "20", "NN");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(readFile(data_ / "RIITEM.DBF"), riitem);
  EXPECT_EQ(readFile(data_ / "RINFES.DBF"), rinfes);
  expectWidened(ceitem, dump(data_ / "CEITEM.DBF"), "PRODUTO", "CEITEM");
}

TEST_F(Ampliar, SecondRunFindsNothingToDo) {
  ASSERT_EQ(runAmpliar(data_, "20", "SS").exitCode, 0);
  auto files = snapshotBytes(data_);
  RunResult r = runAmpliar(data_, "20", "SS");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(snapshotBytes(data_), files) << "no table rebuilt, nothing logged";
}

// A journal of an interrupted swap that cannot be read: nothing may change while it may
// describe the only copy of a table, and the run says so and ends with exit code 1.
TEST_F(Ampliar, UnreadableSwapJournalStopsTheRunWithExitCodeOne) {
  const std::pair<const char*, std::string> journals[] = {{"empty", ""}, {"garbage", std::string("\x01\xfflixo\r\n", 8)}};
  for (const auto& [what, text] : journals) {
    { std::ofstream(data_ / "TMP.SWP", std::ios::binary | std::ios::trunc) << text; }
    // Every file but the log (and the log's own lock file) stays byte for byte.
    auto tables = [&] {
      auto files = snapshotBytes(data_);
      for (auto it = files.begin(); it != files.end();)
        it = it->first.find("MANUT.LOG") != std::string::npos ? files.erase(it) : std::next(it);
      return files;
    };
    fs::remove(data_ / "MANUT.LOG");
    const auto files = tables();
    RunResult r = runAmpliar(data_, "20", "SS");
    EXPECT_EQ(r.exitCode, 1) << what << ": " << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{
                                "Arquivo TMP.SWP ilegível: troca interrompida não pode ser retomada",
                                "Nenhuma tabela foi alterada. Verifique o arquivo TMP.SWP e o MANUT.LOG."}))
        << what;
    std::vector<std::string> log = lines(readFile(data_ / "MANUT.LOG"), "\r\n");
    ASSERT_FALSE(log.empty()) << what;
    EXPECT_EQ(log.back(), "Arquivo TMP.SWP ileg\xA1vel: troca interrompida n\xC6o pode ser retomada") << what;
    EXPECT_TRUE(tables() == files) << what;
  }
}

}  // namespace
