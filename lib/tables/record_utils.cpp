#include "lib/tables/record_utils.h"

#include <optional>

#include "lib/tables/table_open.h"
#include "platform/expr/expr.h"
#include "platform/expr/ops.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr std::string_view kListSeparator = "{}";

bool isTrue(const rt::Value& v) { return v.isLogical() && v.logical(); }

// Adds one collected value to a text or number result: the separator text between texts (a sum
// takes no separator), then the value with the language's "+" (a wrong type is raised as the
// "+" operator raises it; its substitute, if any, becomes the result).
void addToResult(rt::Value& result, const rt::Value& value, std::string_view separator) {
  if (result.isArray()) {
    result.arr().push_back(value);
    return;
  }
  if (result.isText() && !result.empty() && !rt::Value(separator).empty()) result.text() += separator;
  result = expr::binaryOp(expr::Tok::Plus, result, value);
}

// The starting value of a separator other than "{}" and "": the empty value of the type the
// separator gives as an expression (a separator that is no valid expression starts a text).
rt::Value emptyOfSeparatorType(std::string_view separator) {
  const std::string type = expr::typeOf(separator);
  if (type == "N") return rt::Value(0);
  if (type == "D") return rt::Value(rt::Date());
  if (type == "L") return rt::Value(false);
  if (type == "A") return rt::Value::array();
  return rt::Value("");
}

// Compiles an optional expression text; none when it is blank.
std::optional<expr::Expression> optionalExpression(std::string_view text) {
  if (rt::alltrim(text).empty()) return std::nullopt;
  return expr::compile(text);
}

}  // namespace

rt::Value recordToHash() {
  rt::Value out = rt::Value::hash();
  ts::WorkArea* area = ts::store().currentArea();
  if (area == nullptr) return out;
  const ts::TableStructure& fields = area->structure();
  for (std::size_t i = 0; i < fields.size(); ++i)
    out.hsh().set(rt::Value(fields[i].name), area->fieldGet(static_cast<int>(i + 1)));
  return out;
}

std::size_t appendFieldVariables(rt::Array& list) {
  if (ts::WorkArea* area = ts::store().currentArea()) {
    for (const ts::FieldSpec& f : area->structure()) {
      std::size_t underscore = f.name.find('_');
      std::string rest = underscore == std::string::npos ? f.name : f.name.substr(underscore + 1);
      list.push_back(rt::list(std::string(1, f.type) + rest, f.name));
    }
  }
  return list.size();
}

rt::Value aliasedFieldValue(std::string_view aliasArrowField) {
  ts::TableStore& store = ts::store();
  std::size_t arrow = aliasArrowField.find("->");
  std::string alias = arrow == std::string_view::npos ? "FIELD" : rt::upper(rt::alltrim(aliasArrowField.substr(0, arrow)));
  std::string field = rt::alltrim(arrow == std::string_view::npos ? aliasArrowField : aliasArrowField.substr(arrow + 2));
  int number = 0;
  if (alias == "FIELD") {
    number = store.current();
  } else if (std::optional<int> n = ts::areaNumberIn(alias)) {
    number = *n;
  } else {
    number = store.areaOf(alias);
  }
  ts::WorkArea* area = number > 0 && number <= ts::kMaxAreas ? store.area(number) : nullptr;
  if (area == nullptr) return rt::Value("Area não disponível"_cp850);
  int pos = area->fieldPos(field);
  if (pos == 0) return rt::Value("Campo não existe"_cp850);
  return area->fieldGet(pos);
}

rt::Value extractFromRecords(const RecordExtract& request) {
  ts::TableStore& store = ts::store();
  const int remembered = store.current();
  const std::string& separator = request.separator;
  rt::Value result = separator == kListSeparator ? rt::Value::array()
                     : separator.empty()         ? rt::Value("")
                                                 : emptyOfSeparatorType(separator);

  bool openedHere = false;
  if (!rt::alltrim(request.table).empty()) {
    // ARQCONS's own default mode (shared), as the routine has always opened it.
    OpenOptions options;
    if (!rt::alltrim(request.index).empty()) {
      options.indexes.push_back(request.index);
      options.order = 1;
    }
    openedHere = openIfClosed(request.table, options);
  }
  const int areaNo = store.current();
  // A table that could not be opened (the handler let the open fail) is not read in its place.
  const bool onTable = rt::alltrim(request.table).empty() ||
                       rt::upper(store.alias(areaNo)) == rt::upper(aliasFor(request.table));
  if (ts::WorkArea* area = onTable ? store.area(areaNo) : nullptr) {
    const bool seekGiven = !request.seekKey.isNil() && !(request.seekKey.isText() && request.seekKey.text().empty());
    if (seekGiven) area->seek(request.seekKey);
    const expr::Expression expression = expr::compile(request.expression);
    const std::optional<expr::Expression> condition = optionalExpression(request.condition);
    const std::optional<expr::Expression> whileCondition = optionalExpression(request.whileCondition);
    // The area is looked up again on every record: an expression may close or move tables.
    for (ts::WorkArea* at = area; at != nullptr && !at->eof(); at = store.area(areaNo)) {
      store.select(areaNo);
      if (whileCondition && !isTrue(whileCondition->eval())) break;
      if (!condition || isTrue(condition->eval())) addToResult(result, expression.eval(), separator);
      if (!whileCondition) break;
      store.select(areaNo);
      if (ts::WorkArea* again = store.area(areaNo)) again->skip(1);
    }
  }
  if (openedHere && store.area(areaNo) != nullptr) store.close(areaNo);
  store.select(remembered);
  return result;
}

rt::Value extractFromList(const rt::Array& list, std::string_view expression, std::string_view condition,
                          std::string_view separator) {
  rt::Value result = separator == kListSeparator ? rt::Value::array() : rt::Value("");
  // N_ELEM lives only while the routine runs, as a private variable of the original did.
  rt::Variables& vars = rt::variables();
  const std::optional<rt::Value> previous =
      vars.exists("N_ELEM") ? std::optional<rt::Value>(vars.get("N_ELEM")) : std::nullopt;
  struct Restore {
    const std::optional<rt::Value>& previous;
    ~Restore() {
      if (previous) rt::variables().set("N_ELEM", *previous);
      else rt::variables().erase("N_ELEM");
    }
  } restore{previous};

  const expr::Expression value = expr::compile(expression);
  const std::optional<expr::Expression> cond = optionalExpression(condition);
  const std::size_t count = list.size();  // the expressions may change the list
  for (std::size_t i = 1; i <= count; ++i) {
    vars.set("N_ELEM", rt::Value(static_cast<unsigned long>(i)));
    if (!cond || isTrue(cond->eval())) addToResult(result, value.eval(), separator);
  }
  return result;
}

namespace {

rt::Value fieldToHash(std::span<rt::Value>) {
  RT_FRAME("DUZAZERO", "FIELDTOHASH");
  return recordToHash();
}

rt::Value moveCampos(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "MOVECAMPOS");
  if (args.empty() || args[0].isNil()) {
    if (args.empty()) return rt::Value(0);
    args[0] = rt::Value::array();
  }
  if (!args[0].isArray()) return rt::Value(0);
  return rt::Value(static_cast<unsigned long>(appendFieldVariables(args[0].arr())));
}

rt::Value dbcv(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "DBCV");
  return aliasedFieldValue(rt::arg(args, 0).textOr(""));
}

rt::Value extraiReg(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "EXTRAI_REG");
  RecordExtract r;
  r.expression = rt::arg(args, 0).textOr("");
  r.table = rt::arg(args, 1).textOr("");
  r.index = rt::arg(args, 2).textOr("");
  r.condition = rt::arg(args, 3).textOr("");
  r.seekKey = rt::arg(args, 4);
  r.whileCondition = rt::arg(args, 5).textOr("");
  r.separator = rt::arg(args, 6).textOr("{}");
  return extractFromRecords(r);
}

rt::Value extraiMat(std::span<rt::Value> args) {
  RT_FRAME("DUZAZERO", "EXTRAI_MAT");
  const rt::Value& list = rt::arg(args, 0);
  const std::string separator = rt::arg(args, 3).textOr("{}");
  if (!list.isArray()) return separator == kListSeparator ? rt::Value::array() : rt::Value("");
  const rt::ArrayRef keep = list.arrayRef();
  return extractFromList(*keep, rt::arg(args, 1).textOr(""), rt::arg(args, 2).textOr(""), separator);
}

const rt::RoutineRegistration kRegistration{
    {"FIELDTOHASH", fieldToHash}, {"MOVECAMPOS", moveCampos}, {"DBCV", dbcv},
    {"EXTRAI_REG", extraiReg},    {"EXTRAI_MAT", extraiMat},
};

}  // namespace

}  // namespace tables
