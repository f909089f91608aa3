// Shared by the tests of this folder: a temporary working folder, an in-memory screen with the
// given keys, the handler installed, and the rows of the dialog seen while it waited.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/errors/error_handler.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/temp_dir.h"

namespace err::testing {

using ui::testing::kLook;

class HandlerFixture : public ui::testing::DialogFolderFixture {
 public:
  explicit HandlerFixture(std::string keys = "") : DialogFolderFixture(std::move(keys)) {
    installErrorSystem();
    ts::store().closeAll();
    ts::store().setNetErr(false);
    rt::variables().erase("_ABRINDO");
  }
  ~HandlerFixture() {
    ts::store().closeAll();
    rt::installErrorHandler({});
  }


  // The texts inside the dialog frame seen at the last look, one per row, trimmed; the
  // button row is the last one.
  std::vector<std::string> dialogRows() const { return screen().dialogRows(); }
  // The message rows (without the button row), and the button row.
  std::vector<std::string> messageRows() const {
    std::vector<std::string> rows = dialogRows();
    if (!rows.empty()) rows.pop_back();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  std::string buttonRow() const {
    std::vector<std::string> rows = dialogRows();
    return rows.empty() ? "" : rows.back();
  }
};

// "Ok   Repetir" as the alert lays the buttons out: each in its own blanks, three between.
inline std::string buttonsText(const std::vector<std::string>& buttons) {
  std::string s;
  for (std::size_t i = 0; i < buttons.size(); ++i) s += (i > 0 ? "     " : "") + buttons[i];
  return s;
}

}  // namespace err::testing
