// ampliar run as a person runs it: in a data folder, keys piped to it. The tables are written
// by Debian's python3-dbf and read back by python3-dbfread (tests/tools/dbf_tool.py), so what
// we check is what independent programs see in the files.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ampliar_run.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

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

// The same, the texts decoded as the table's code-page mark says (no encoding configured).
std::vector<std::string> dumpByMark(const fs::path& file) {
  std::string out;
  FILE* p = popen((dbfTool() + " dump-by-mark '" + file.string() + "' 2>&1").c_str(), "r");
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

// The user MANUT.LOG's header names: USERNAME where it is set, else the account.
std::string logUser() {
  for (const char* name : {"USERNAME", "USER", "LOGNAME"})
    if (const char* v = std::getenv(name); v != nullptr && *v != '\0') return v;
  const struct passwd* account = ::getpwuid(::geteuid());
  return account != nullptr ? account->pw_name : "";
}

std::string hostName() {
  char buf[256] = {};
  ::gethostname(buf, sizeof buf - 1);
  return buf;
}

// One conversion, every line it leaves on the console and in MANUT.LOG checked against the
// system's wording, byte for byte (MANUT.LOG in code page 850).
TEST_F(Ampliar, OneConversionWritesTheSystemsWordsOnTheConsoleAndInTheLog) {
  for (const char* other : {"RINFES.DBF", "RINFES.DBT", "CEITEM.DBF", "CEITEM.DBT", "RIPROD.DBF"})
    fs::remove(data_ / other);
  for (const char* folder : {"LOJA1", "LOJA2", ".oculta"}) fs::remove_all(data_ / folder);
  const std::string root = fs::canonical(data_).string();
  const std::string table = root + "/RIITEM.DBF", memo = root + "/RIITEM.DBT";
  const std::string tableSize = std::to_string(fs::file_size(table)), memoSize = std::to_string(fs::file_size(memo));

  RunResult r = runAmpliar(data_, "20", "SN");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(lines(r.out), std::vector<std::string>{"Lendo sub-pastas de produtos... "}) << r.out;
  EXPECT_EQ(r.err, "");

  const std::string log = readFile(data_ / "MANUT.LOG");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  std::vector<std::string> got = lines(log, "\r\n");
  ASSERT_EQ(got.size(), 15u) << log;
  // The new table's temporary name, as the rename lines give it.
  std::smatch tm;
  ASSERT_TRUE(std::regex_match(got[10], tm, std::regex("Renomeando (TM[0-9]{1,5}).DBF para .*"))) << got[10];
  const std::string temp = tm[1].str();
  const std::vector<std::string> expected{
      std::string(80, '_'),
      "Terminal/Usu\xA0rio: " + hostName() + "/" + logUser(),
      "",  // the date line, checked below
      "Altera\x87\xC6o de estrutura do " + table + " de " + tableSize + " kbe " + memo + " de " + memoSize,
      "Criando novo(s) campo(s) em ()",
      "Lendo dados de " + table,
      "Renomeando " + table + " para TMP.DBF",
      "Renomeado de " + table + " para TMP.DBF",
      "Renomeando " + memo + " para TMP.DBT",
      "Renomeado " + memo + " para TMP.DBT",
      "Renomeando " + temp + ".DBF para " + table,
      "Renomeado " + temp + ".DBF para " + table,
      "Renomeando " + temp + ".DBT para " + memo,
      "Renomeado de " + temp + ".DBT para " + memo,
      "",  // the time line, checked below
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!expected[i].empty()) {
      EXPECT_EQ(got[i], expected[i]) << "line " << i;
    }
  }
  EXPECT_TRUE(std::regex_match(got[2], std::regex("Data: [0-3][0-9]/[01][0-9]/[0-9]{2} as [0-2][0-9]:[0-5][0-9]")))
      << got[2];
  EXPECT_TRUE(std::regex_match(got[14], std::regex("Concluido as [0-2][0-9]:[0-5][0-9]:[0-5][0-9]"))) << got[14];
}

// In a real terminal: the two questions as the user reads them, and the hot keys of the start-up
// pressed at them. A key bound to a routine the program does not link would stop the run with
// "Função indefinida"; the run must go on and end normally.
TEST_F(Ampliar, InATerminalTheQuestionsTakeTheirAnswersWhateverHotKeyIsPressed) {
  if (!testsupport::haveTmux()) GTEST_SKIP() << "tmux is not installed";
  // Alt+F1 makes a desktop shortcut: on a desktop of the test's own, not the user's.
  testsupport::TempDir home;
  testsupport::TmuxSession tmux;
  ASSERT_TRUE(tmux.start("cd " + testsupport::shellQuote(data_.string()) + " && HOME=" +
                         testsupport::shellQuote(home.path().string()) + " XDG_CONFIG_HOME= LANG=C.UTF-8 " +
                         testsupport::shellQuote(program()) + " 20; echo \"FIM=$?\"; sleep 60"));
  ASSERT_TRUE(tmux.waitFor("Deseja verificar/alterar o RIITEM ?")) << tmux.capture();
  std::string pane = tmux.capture();
  auto lineWith = [&](const std::string& text) {
    std::size_t at = pane.find(text);
    return at == std::string::npos ? -1L : static_cast<long>(std::count(pane.begin(), pane.begin() + at, '\n'));
  };
  EXPECT_NE(lineWith(" Sim "), -1L) << pane;
  EXPECT_EQ(lineWith(" Sim "), lineWith(" Não ")) << pane;
  // Alt+S runs the remote-support action: with no program here and no download address set,
  // it says so in an alert, and Enter puts the question back.
  ASSERT_TRUE(tmux.send("M-s"));
  ASSERT_TRUE(tmux.waitFor("Programa de acesso remoto não encontrado")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Enter") && tmux.send("M-F1"));  // Alt+F1
  ASSERT_TRUE(tmux.send("S"));
  ASSERT_TRUE(tmux.waitFor("Deseja verificar/alterar o RINFES ?")) << tmux.capture();
  ASSERT_TRUE(tmux.send("M-s"));
  ASSERT_TRUE(tmux.waitFor("Programa de acesso remoto não encontrado")) << tmux.capture();
  ASSERT_TRUE(tmux.send("Enter"));
  ASSERT_TRUE(tmux.send("N"));
  ASSERT_TRUE(tmux.waitFor("FIM=")) << tmux.capture();
  pane = tmux.capture();
  EXPECT_NE(pane.find("FIM=0"), std::string::npos) << pane;
  EXPECT_EQ(pane.find("indefinida"), std::string::npos) << pane;
  EXPECT_TRUE(fs::exists(home.path() / "Desktop" / "ampliar.desktop"));
}

// Folders as people and other programs leave them, written by an independent writer: a table
// named in lower case, a folder whose name holds a backslash, two tables whose names differ
// only in case, a link named RIPROD.DBF that leads nowhere, a header that counts fewer records
// than its file holds. Nothing may be lost; every table keeps its names and its code-page mark.
TEST_F(Ampliar, HostileFoldersLoseNothing) {
  const std::string tools = testsupport::sourceDir() + "/tests/tools";
  auto makeProducts = [&](const fs::path& file, int count, const char* prefix) {
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys; sys.path.insert(0, sys.argv[1]); import dbf_tool as t; "
        "t.make_table(sys.argv[2], t.PRODUCT_FIELDS, t.product_rows(" +
        std::to_string(count) + ", '" + prefix + "'))\" '" + tools + "' '" + file.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  };
  fs::rename(data_ / "LOJA2" / "RIPROD.DBF", data_ / "LOJA2" / "riprod.dbf");
  fs::create_directories(data_ / "LOJA\\3");
  makeProducts(data_ / "LOJA\\3" / "RIPROD.DBF", 5, "B");
  fs::create_directories(data_ / "LOJA5");
  makeProducts(data_ / "LOJA5" / "RIPROD.DBF", 6, "M");
  makeProducts(data_ / "LOJA5" / "riprod.dbf", 3, "m");
  fs::create_directories(dir_.path() / "fora");
  fs::create_directories(data_ / "LOJA4");
  fs::create_symlink(dir_.path() / "fora" / "RIPROD.DBF", data_ / "LOJA4" / "RIPROD.DBF");
  {  // RIITEM's header counts 57 of its 60 records
    std::string riitem = readFile(data_ / "RIITEM.DBF");
    riitem[4] = 57;
    testsupport::writeFile(data_ / "RIITEM.DBF", riitem);
  }
  const char* products[] = {
      "LOJA1/ANTIGA/RIPROD.DBF", "LOJA1/RIPROD.DBF",   "LOJA2/riprod.dbf", "LOJA5/RIPROD.DBF",
      "LOJA5/riprod.dbf",        "LOJA\\3/RIPROD.DBF", "RIPROD.DBF"};
  std::map<std::string, std::vector<std::string>> before;
  for (const char* t : products) before[t] = dump(data_ / t);
  for (const char* t : {"RIITEM.DBF", "RINFES.DBF"}) before[t] = dump(data_ / t);
  ASSERT_EQ(before["RIITEM.DBF"].size(), 58u);

  RunResult r = runAmpliar(data_, "20", "SS");
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;

  for (const char* t : products) expectWidened(before[t], dump(data_ / t), "CODIGO", t);
  for (const char* t : {"RIITEM.DBF", "RINFES.DBF"}) {
    std::vector<std::string> after = dump(data_ / t);
    expectWidened(before[t], after, "PRODUTO", t);
    // The code-page mark came through: a reader that decodes by it reads the same texts.
    EXPECT_EQ(dumpByMark(data_ / t), after) << t;
  }
  EXPECT_EQ(dumpByMark(data_ / "LOJA2" / "riprod.dbf"), dump(data_ / "LOJA2" / "riprod.dbf"));
  // The rebuilt tables kept their names: nothing else in their folders.
  for (const char* folder : {"LOJA2", "LOJA5", "LOJA\\3"}) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data_ / folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected =
        std::string(folder) == "LOJA2"   ? std::vector<std::string>{"riprod.dbf"}
        : std::string(folder) == "LOJA5" ? std::vector<std::string>{"RIPROD.DBF", "riprod.dbf"}
                                         : std::vector<std::string>{"RIPROD.DBF"};
    EXPECT_EQ(names, expected) << folder;
  }
  // The link was not followed, not listed, and nothing was created where it points.
  EXPECT_TRUE(fs::is_symlink(data_ / "LOJA4" / "RIPROD.DBF"));
  EXPECT_FALSE(fs::exists(dir_.path() / "fora" / "RIPROD.DBF"));

  const std::string root = fs::canonical(data_).string();
  std::vector<std::string> expected{
      "Registros além do total do cabeçalho deixados de fora: 3 (" + root + "/RIITEM.DBF)",
      "Lendo sub-pastas de produtos... "};
  for (std::size_t i = 0; i < std::size(products); ++i) {
    expected.push_back("Processando... " + std::to_string(i + 1) + " / 7 " + root + "/" + products[i]);
    expected.push_back("");
  }
  EXPECT_EQ(lines(r.out), expected) << r.out;
  const std::string logged =
      "Registros al\x82m do total do cabe\x87"
      "alho deixados de fora: 3 (" +
      root + "/RIITEM.DBF)\r\n";
  EXPECT_NE(readFile(data_ / "MANUT.LOG").find(logged), std::string::npos);
}

// A journal of an interrupted swap that cannot be read: nothing may change while it may
// describe the only copy of a table, and the run says so and ends with exit code 1.
TEST_F(Ampliar, UnreadableSwapJournalStopsTheRunWithExitCodeOne) {
  const std::pair<const char*, std::string> journals[] = {{"empty", ""}, {"garbage", std::string("\x01\xfflixo\r\n", 8)}};
  for (const auto& [what, text] : journals) {
    { std::ofstream(data_ / "TMP.SWP", std::ios::binary | std::ios::trunc) << text; }
    // Every file but the log stays byte for byte.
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
