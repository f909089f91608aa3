// The table browse editor (module DBEDITA): the key routine CTRLDBEDIT that turns the screen's
// table browse (platform/screen/browse.h) over a work area into a small editor -- per-caller key
// actions, cell editing under the record's lock, append and delete, a scroll bar, clipboard
// copies, and columns the user adds, removes and reorders, kept per table in a column file
// (column_file.h) -- and the routines around it: DOGET (edit one cell), INSERECOLUNA,
// SELECFIELDS and HELPDBEDITA.
//
// Sharing: a cell is stored under the record's lock (BLOQREG: a message and a new attempt
// every 3 seconds while another workstation holds it), the record is written to the file and
// the lock released at once; a new record is added under the append lock (ABREREG).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "lib/table_editor/browse_object.h"
#include "platform/runtime/value.h"
#include "platform/screen/browse.h"
#include "platform/screen/screen.h"

namespace tabedit {

// Key codes the editor answers that the terminal's decoder does not name.
inline constexpr int kCtrlCopyKey = 515;      // Ctrl+C as the system's keyboard layer reports it
inline constexpr int kAltG = 290;

// A caller's key action: (browse, current column number, column) -> 0 end, 1 go on,
// 2 redisplay all and go on; anything else counts as 1.
using KeyAction = std::function<rt::Value(scr::Browse& browse, int column, scr::BrowseColumn& col)>;

struct EditorOptions {
  std::map<int, KeyAction> actions;
  std::function<bool()> deleteAllowed;        // empty: never
  int frozen = 0;
  bool editOnEnter = false;
  bool highlightRow = false;
  bool scrollBar = false;
  std::function<rt::Value()> idle;             // mode 0; a result 0..2 becomes the result
  bool endAtTop = false;                       // mode 1 ends the browse
  std::function<void(scr::Browse&)> setUp;     // called at every set-up
  std::optional<std::string> columnFile;       // none: "TB" + alias + ".SYS"; "": none
  bool appendOnIns = false;
};

// CTRLDBEDIT for one browse over the work area current when it is made. Keep it for the
// browse's life and hand keyRoutine() to Browse::run.
class TableEditor {
 public:
  explicit TableEditor(EditorOptions options);
  ~TableEditor();
  TableEditor(const TableEditor&) = delete;
  TableEditor& operator=(const TableEditor&) = delete;

  int operator()(int mode, int column, scr::Browse& browse);
  scr::Browse::KeyRoutine keyRoutine() {
    return [this](int mode, int column, scr::Browse& b) { return (*this)(mode, column, b); };
  }

  // The browse as the language sees it, handed to TABLETOCLIPBOARD and to callbacks written as
  // blocks: the object given by useObject() when it stands for `browse`, else one bound to
  // `browse` for the editor's life.
  const rt::Value& objectFor(scr::Browse& browse);
  // The editor runs for a browse that the language already holds (CTRLDBEDIT called by name).
  void useObject(rt::Value object) { object_ = std::move(object); }

  int area() const { return area_; }
  const std::string& columnFile() const { return columnFile_; }
  // Flags computed at the last call (the module's static state in the original).
  bool tableEmpty() const { return empty_; }
  bool atLastRecord() const { return atLast_; }

 private:
  int handleKey(int key, int column, scr::Browse& browse);
  void addColumnByUser(scr::Browse& browse);
  void restoreHotKeys();
  void drawBar(scr::Browse& browse, int mode);

  EditorOptions options_;
  int area_ = 0;
  std::string columnFile_;
  std::map<int, scr::KeyAction> savedHotKeys_;
  bool hotKeysSaved_ = false;
  bool empty_ = false;
  bool atLast_ = false;
  rt::Value object_;
  std::unique_ptr<BrowseBinding> binding_;
};

// Runs a browse with a TableEditor; returns the last key.
int browseTable(scr::Browse& browse, EditorOptions options);

// DOGET: edits the current cell of the browse over the current work area; a memo field (the
// column's heading names one) in a window of its own. With `lock`, the record is locked while
// the value is stored. Returns the navigation key the edit calls for (0 for none).
int editCell(scr::Browse& browse, bool lock = true);

// Memos longer than this are not edited in the cell editor (a clear message instead): the
// editor keeps the whole text in memory and redraws it per key.
inline constexpr std::size_t kMemoEditLimit = 1u << 20;

// INSERECOLUNA: moves the column with that heading to `position`, or inserts a new column
// there whose value is `expression` evaluated in work area `area` (0: the current one). A
// plain field name makes a column that edits that field. An expression that does not compile
// or fails when evaluated is not inserted; unless quiet, "Erro na expressão <text>" is shown.
// Returns 2 (redisplay).
int insertColumn(scr::Browse& browse, int position, const std::string& heading, const std::string& expression,
                 bool quiet = false, int area = 0);

// A column over field `pos` of work area `area`: shows it and stores into it.
scr::BrowseColumn fieldColumn(int area, int pos, std::string heading, std::string picture = "");

// SELECFIELDS: picks a field name of the current table in a window; the choice padded to the
// length of `current`, or `current` when nothing was chosen.
std::string selectField(const std::string& current);

// HELPDBEDITA: the key help in a box, until a key.
void showEditorHelp();

// The ten help lines, each 45 characters between character 255 marks (tests).
const std::vector<std::string>& editorHelpLines();

}  // namespace tabedit
