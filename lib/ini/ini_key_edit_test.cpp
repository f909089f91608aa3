/*
 * Drives editIniKey with scripted keys against a CONFIG.CFG holding PORTA=LPT1, then checks the
 * file and the drawn rows. KeyForm clears run-time variables and settings before and after each
 * test, so no CASCINI leaks from one test into the next.
 */
#include "lib/ini/ini_key_edit.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "tests/support/temp_dir.h"

namespace ini {
namespace {

using testsupport::readFile;
using testsupport::writeFile;
using ui::testing::kLook;

const std::string kEsc = "\x1b", kCtrlY = "\x19";

class KeyForm : public ui::testing::DialogFolderFixture {
 public:
  explicit KeyForm(std::string keys) : DialogFolderFixture(std::move(keys)) {
    rt::variables().clear();
    rt::settings().reset();
    writeFile(dir() / "CONFIG.CFG", "PORTA=LPT1\r\n");
  }
  ~KeyForm() {
    rt::variables().clear();
    rt::settings().reset();
  }
  std::string file() { return readFile(dir() / "CONFIG.CFG"); }
  // Each snapshot row takes 82 characters; the first 80, the screen columns, are kept.
  std::string shown(int r) const { return screen().snapshotText().substr(static_cast<std::size_t>(r) * 82, 80); }
  std::string dialog() const {
    std::string out;
    for (const std::string& row : screen().dialogRows()) out += (out.empty() ? "" : "|") + row;
    return out;
  }
};

std::string windowRow(const std::string& inside) {
  // The window spans columns 0 to 78: a border, 77 inside columns, a border, then column 79 blank,
  // 80 in all.
  return "│"_cp850.str() + rt::padRight(inside, 77) + "│"_cp850.str() + " ";
}

TEST(IniEdit, ChangesTheValueOfATypedKey) {
  KeyForm f("porta\r" + kCtrlY + "com2" + std::string(1, kLook) + "\r");
  editIniKey("CONFIG.CFG");
  EXPECT_EQ(f.file(), "PORTA=COM2\r\n");
  // The label at column 1 and the field at column 8 leave 7 characters before the key; PORTA plus
  // 53 spaces fills the 58-wide field.
  EXPECT_EQ(f.shown(11), windowRow("Chave: PORTA" + std::string(53, ' ')));
  EXPECT_EQ(f.shown(12), windowRow("Antes: LPT1"));
  // The value field shows 69 columns: COM2 plus 65 spaces.
  EXPECT_EQ(f.shown(13), windowRow("Valor: COM2" + std::string(65, ' ')));
  const std::string title = "Alteração de configuração ("_cp850.str() + f.path("CONFIG.CFG") + ")";
  // A title longer than the frame keeps its end (the file name) in view.
  EXPECT_NE(f.shown(10).find(title.substr(title.size() - 40)), std::string::npos) << f.shown(10);
}

TEST(IniEdit, AKeyNotFoundIsIncludedOnlyWhenAsked) {
  {
    KeyForm f("impressora\r" + std::string(1, kLook) + "I" + "hp laser\r");
    editIniKey("CONFIG.CFG");
    const std::string& seen = f.screen().snapshotText();
    for (const std::string& row : {"│       Atenção !        │"_cp850.str(), "│ Chave não encontrada ! │"_cp850.str(),
                                   "│  Cancela     Incluir   │"_cp850.str()})
      EXPECT_NE(seen.find(row), std::string::npos) << row << "\n" << rt::cp850ToUtf8(seen);
    EXPECT_EQ(f.file(), "PORTA=LPT1\r\nIMPRESSORA=HP LASER\r\n");
  }
  {
    // C picks Cancela, so nothing is added.
    KeyForm f("impressora\rC");
    editIniKey("CONFIG.CFG");
    EXPECT_EQ(f.file(), "PORTA=LPT1\r\n");
  }
}

TEST(IniEdit, AKeyGivenByTheCallerIsNotAskedFor) {
  // The key is shown and not edited; a key missing from the file is added without a question.
  KeyForm f("lpt3\r");
  editIniKey("CONFIG.CFG", "bandeja");
  EXPECT_EQ(f.file(), "PORTA=LPT1\r\nBANDEJA=LPT3\r\n");
}

TEST(IniEdit, EscLeavesTheFileAlone) {
  // Esc on the key field, and Esc on the value field after a change, both leave the file as it
  // was.
  for (const std::string& keys : {kEsc, "porta\r" + kCtrlY + "com2" + kEsc}) {
    KeyForm f(keys);
    editIniKey("CONFIG.CFG");
    EXPECT_EQ(f.file(), "PORTA=LPT1\r\n");
  }
}

TEST(IniEdit, WithoutAFileItEditsCasciniFile) {
  KeyForm f("porta\r" + kCtrlY + "com2\r");
  // NAOEXISTE.INI does not exist, so the form edits the file CASCINI names.
  rt::variables().set("CASCINI", rt::Value("CONFIG.CFG"));
  editIniKey("NAOEXISTE.INI");
  EXPECT_EQ(f.file(), "PORTA=COM2\r\n");
}

}  // namespace
}  // namespace ini
