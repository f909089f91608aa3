// FBROWSEFORFOLDER driven by keys on the in-memory screen, over a folder tree the test makes.
#include "lib/os/folder_picker.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/os/paths.h"
#include "platform/runtime/registry.h"
#include "platform/screen/screen.h"

namespace los {
namespace {

using ui::testing::kLook;

constexpr const char* kDown = "\x1b[B";

// A folder below another, as the host writes it.
std::string in(const std::string& folder, const char* name, const char* below = nullptr) {
  std::string path = os::joinPath(folder, name);
  return below ? os::joinPath(path, below) : path;
}

class FolderPickerTest : public ::testing::Test {
 protected:
  void start(const std::string& keys) {
    f_ = std::make_unique<ui::testing::DialogFolderFixture>(keys);
    for (const char* sub : {"alfa/gama", "beta", ".oculta"})
      std::filesystem::create_directories(f_->dir() / sub);
    testsupport::writeFile(f_->dir() / "arquivo.txt", "");
  }
  std::string root() const { return std::filesystem::canonical(f_->dir().path()).string(); }
  std::string pick(std::vector<rt::Value> args) {
    return rt::registry().call("FBROWSEFORFOLDER", std::move(args)).text();
  }

  std::unique_ptr<ui::testing::DialogFolderFixture> f_;
};

TEST_F(FolderPickerTest, DownIntoASubFolderAndUseIt) {
  // At the root, without the new-folder choice: Use, alfa, beta.
  start(std::string(kDown) + "\r" + kLook + "\r");
  EXPECT_EQ(pick({rt::Value("Escolha"), rt::Value(root()), rt::Value(false)}), in(root(), "alfa"));
  // What the window showed inside alfa: the path, then the choices, each row whole.
  const auto& screen = f_->screen();
  auto inside = [&](int row, int left, int right) {
    std::string text;
    for (int c = left; c <= right; ++c) text += screen.snapshotCell(row, c).ch;
    return text;
  };
  const std::string path = in(root(), "alfa");
  const std::string shown = path.size() > 58 ? "..." + path.substr(path.size() - 55) : path;
  EXPECT_EQ(inside(5, 11, 68), rt::padRight(shown, 58));
  EXPECT_EQ(inside(7, 12, 67), rt::padRight("[ Usar esta pasta ]", 56));
  EXPECT_EQ(inside(8, 12, 67), rt::padRight("..", 56)) << "no new-folder choice when not allowed";
  EXPECT_EQ(inside(9, 12, 67), rt::padRight("gama", 56));
  EXPECT_EQ(inside(10, 12, 67), std::string(56, ' '));
  EXPECT_EQ(inside(4, 10, 69),
            "\xDA" + std::string(25, '\xC4') + "Escolha" + std::string(26, '\xC4') + "\xBF");
}

TEST_F(FolderPickerTest, EscGivesNothingAndTheScreenIsPutBack) {
  start("\x1b");
  scr::screen().write(10, 20, "texto de antes");
  const std::string before = scr::screen().screenText();
  EXPECT_EQ(pick({}), "");
  EXPECT_EQ(scr::screen().screenText(), before);
}

TEST_F(FolderPickerTest, UpFromTheCurrentFolderButNotAboveTheRoot) {
  start(std::string(kDown) + kDown + "\r" + "\r");
  testsupport::ScopedChdir into(f_->dir() / "alfa");
  // Without a root: from alfa (Use, New, .., gama) up to its parent, then use it.
  EXPECT_EQ(pick({}), root());
  // With alfa as the root there is no "..": the third choice is gama.
  f_->screen().backend().feed(std::string(kDown) + kDown + "\r" + "\r");
  EXPECT_EQ(pick({rt::Value("x"), rt::Value(in(root(), "alfa"))}), in(root(), "alfa", "gama"));
}

TEST_F(FolderPickerTest, ANewFolderIsMadeAndShown) {
  start(std::string(kDown) + "\r" + "nova pasta\r" + "\r");
  EXPECT_EQ(pick({rt::Value("x"), rt::Value(root())}), in(root(), "nova pasta"));
  EXPECT_TRUE(std::filesystem::is_directory(f_->dir() / "nova pasta"));
}

TEST_F(FolderPickerTest, ANewFolderNameWithASeparatorMakesNothing) {
  start(std::string(kDown) + "\r" + "a/b\r" + "\r");
  EXPECT_EQ(pick({rt::Value("x"), rt::Value(root())}), root());
  EXPECT_FALSE(std::filesystem::exists(f_->dir() / "a"));
}

}  // namespace
}  // namespace los
