/*
 * Provides the _RETDIF difference and the _DBEDITA sample browse of RIITEM. sampleBrowse opens the
 * table and builds its columns from a fixed list. Entries that name a field become field columns.
 * The two _RetDif expressions go through insertColumn, which compiles them and tries them once
 * against the area. Any other entry the table lacks is collected into one alert. The browse is
 * then handed to browseTable with Enter editing, Del allowed, a scroll bar and a Space action.
 * Both ways out restore the saved event mask and close every table.
 */
#include "lib/table_editor/sample_browse.h"

#include <cmath>

#include "lib/table_editor/table_editor.h"
#include "lib/tables/area_browse.h"
#include "lib/tables/table_open.h"
#include "lib/ui/message_box.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/text.h"
#include "platform/screen/keys.h"
#include "platform/tablestore/table_store.h"

namespace tabedit {

double unitDifference(double quantity, double unitValue, double total) {
  double d = quantity * unitValue - total;
  // For example, 3 × 1.2345 − 3.70 = 0.0035 gives 0, while 3 × 1.25 − 3.70 = 0.05 is returned as
  // is.
  return std::fabs(d) > 0.009 ? d : 0.0;
}

namespace {

struct SampleColumn {
  const char* source;   // a field name, or an expression
  std::string heading;  // code page 850 bytes
  std::string picture;
};

}  // namespace

void sampleBrowse() {
  RT_FRAME("DBEDITA", "_DBEDITA");
  scr::Screen& s = scr::screen();
  // The previous mask is returned here and put back on both ways out.
  int mask = s.setEventMask(scr::mask::kKeyboard | scr::mask::kLeftDown | scr::mask::kWheel);
  tables::openTable("RIITEM");
  ts::WorkArea* w = ts::store().currentArea();
  // The code goes on only when the current area really is RIITEM; otherwise nothing is shown.
  if (!w || rt::upper(w->alias()) != "RIITEM") {
    s.setEventMask(mask);
    ts::store().closeAll();
    return;
  }
  const int area = w->number();
  const std::string qty = "@E 999,999,999.99999";
  const std::string fob = "@E 999,999,999.9999999";
  const int itemPos = w->fieldPos("ITEM");
  // One 9 per position of ITEM's length, so a length of 3 gives "999"; without the field the
  // picture stays empty.
  const std::string itemMask =
      itemPos > 0 ? std::string(static_cast<std::size_t>(w->structure()[static_cast<std::size_t>(itemPos - 1)].length), '9') : "";
  const std::vector<SampleColumn> columns = {
      {"Item", "Item", itemMask},
      {"NCM", "N.C.M.", "@R 9999.99.99"},
      {"Qtde", "Quantidade", qty},
      {"PesoUnit", "Peso Unitário"_cp850.str(), qty},
      {"PesoTot", "Peso Total", qty},
      {"FobUnit", "Fob Unitário"_cp850.str(), fob},
      {"FobTot", "Fob Total", fob},
      {"_RetDif( Qtde, FobUnit, FobTot )", "Diferença FOB"_cp850.str(), "@EZ 999,999,999.9999999"},
      {"_RetDif( Qtde, PesoUnit, PesoTot)", "Diferença Peso"_cp850.str(), "@EZ 999,999,999.99999"},
      {"Descricao", "Descrição"_cp850.str(), ""},
  };
  scr::Browse browse(1, 3, 11, 75, tables::areaBrowseSource(area));
  std::string missing;
  for (const auto& c : columns) {
    std::string heading = c.heading;
    if (int pos = w->fieldPos(c.source); pos > 0) {
      browse.addColumn(fieldColumn(area, pos, heading, c.picture));
    } else if (std::string(c.source).starts_with("_RetDif")) {
      // The column is added quietly at the end; a failing expression adds nothing and shows no
      // alert.
      insertColumn(browse, browse.columnCount() + 1, heading, c.source, true, area);
      // insertColumn returns 2 whatever happens, so success is judged by the last column's
      // heading, and only then is the column given its picture.
      if (browse.columnCount() > 0 && browse.column(browse.columnCount()).heading == heading)
        browse.column(browse.columnCount()).picture = c.picture;
    } else {
      missing += std::string(missing.empty() ? "" : ", ") + c.source;
    }
  }
  // No separator rows; the footing row reads "Total" under the first column.
  browse.setHeadingSeparator("");
  browse.setFootingSeparator("");
  if (browse.columnCount() > 0) browse.column(1).footing = "Total";
  if (!missing.empty())
    ui::alertBox(rt::Value("A tabela RIITEM não tem os campos: "_cp850.str() + missing));
  if (browse.columnCount() > 0) {
    EditorOptions options;
    options.actions[scr::key::kSpace] = [](scr::Browse&, int, scr::BrowseColumn&) {
      ui::alertBox(rt::Value(scr::screen().lastKey()));
      // Returning 1 keeps the browse going without a redraw request.
      return rt::Value(1);
    };
    options.deleteAllowed = [] { return true; };
    options.scrollBar = true;
    options.editOnEnter = true;
    // Runs until the key routine ends the browse; only then are the mask and the tables dealt
    // with.
    browseTable(browse, std::move(options));
  }
  s.setEventMask(mask);
  ts::store().closeAll();
}

}  // namespace tabedit
