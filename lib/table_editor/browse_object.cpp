#include "lib/table_editor/browse_object.h"

#include <span>
#include <string>

#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"

namespace tabedit {

namespace {

constexpr const char* kBrowseClass = "TBROWSE";
constexpr const char* kColumnClass = "TBCOLUMN";

const rt::ClassRegistration kColumn([] {
  rt::ClassDef c(kColumnClass);
  c.var("HEADING", rt::Value("")).var("BLOCK");
  return c;
});

const rt::ClassRegistration kBrowse([] {
  rt::ClassDef c(kBrowseClass);
  c.var("COLCOUNT", rt::Value(0)).var("COLUMNS", rt::Value::array());
  c.method("GETCOLUMN", [](rt::Instance& self, std::span<rt::Value> args) {
    const rt::Value& columns = self.var("COLUMNS");
    const long long n = rt::arg(args, 0).intOr(0);
    if (!columns.isArray() || n < 1 || n > static_cast<long long>(columns.arr().size())) return rt::Value();
    return columns.arr()[static_cast<std::size_t>(n - 1)];
  });
  return c;
});

}  // namespace

rt::Value browseObject(scr::Browse& browse) {
  rt::Value object = rt::newInstance(kBrowseClass);
  rt::Instance* self = rt::instanceOf(object);
  rt::Value columns = rt::Value::array();
  for (int pos = 1; pos <= browse.columnCount(); ++pos) {
    const scr::BrowseColumn& c = browse.column(pos);
    rt::Value column = rt::newInstance(kColumnClass);
    rt::Instance* col = rt::instanceOf(column);
    col->var("HEADING") = rt::Value(c.heading);
    auto read = c.value;
    col->var("BLOCK") = rt::Value::block("{|| " + c.heading + " }", [read](std::span<rt::Value>) {
      return read ? read() : rt::Value();
    });
    columns.arr().push_back(column);
  }
  self->var("COLCOUNT") = rt::Value(static_cast<long long>(browse.columnCount()));
  self->var("COLUMNS") = columns;
  return object;
}

}  // namespace tabedit
