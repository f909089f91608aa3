/*
 * Fetches customs exchange rates in two ways. One downloads a day's HTML rate page to a file,
 * parses it with HtmlPage and returns rows of cell texts. The other calls the JSON service and
 * turns its reply into a map from currency code to rate, rounded to four decimals. Both build
 * their request address from the installation setting and a day, where an empty day means today.
 * customsRateCommand prints the page rows on the console, and the registration at the end binds
 * the four routines by name in the runtime registry.
 */
#include "lib/web/customs_rates.h"

#include <cstdio>
#include <optional>

#include "lib/config/settings_file.h"
#include "lib/text/value_text.h"
#include "lib/ui/message_box.h"
#include "lib/web/html_page.h"
#include "lib/web/json_map.h"
#include "lib/web/web_download.h"
#include "platform/os/files.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/number.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace web {
namespace {

// Passed as the epoch for two-digit years when the command's date is read with the DD/MM/YY
// picture.
constexpr int kDateEpoch = 1940;

rt::Date orToday(rt::Date day) { return day.isEmpty() ? rt::Date::today() : day; }

std::string twoDigits(int n) {
  char b[8];
  // Pads with zeros, so day 5 gives "05"; fourDigits gives 2020 as "2020" and 20 as "0020".
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}
std::string fourDigits(int n) {
  char b[8];
  std::snprintf(b, sizeof b, "%04d", n);
  return b;
}

// The rows of a table: its own "tr" elements, directly or inside thead/tbody/tfoot, never
// those of a table nested in a cell.
std::vector<std::size_t> rowsOf(const HtmlPage& page, std::size_t table) {
  std::vector<std::size_t> rows;
  for (std::size_t n : page.childElements(table)) {
    const std::string& name = page.nodes()[n].name;
    if (name == "tr") {
      rows.push_back(n);
    } else if (name == "thead" || name == "tbody" || name == "tfoot") {
      // Rows inside a section are appended where that section stands among the table's children,
      // so the result keeps page order.
      for (std::size_t r : page.childElements(n))
        if (page.nodes()[r].name == "tr") rows.push_back(r);
    }
  }
  return rows;
}

// A cell's text: the page's text in code page 850, line breaks and tabs removed, trimmed.
std::string cellText(const HtmlPage& page, std::size_t cell) {
  std::string text = rt::utf8ToCp850(page.textOf(cell));
  text = rt::replaceAll(text, "\r\n", "");
  // A line break of the page may be a bare LF (or CR): those go too.
  text = rt::replaceAll(text, "\n", "");
  text = rt::replaceAll(text, "\r", "");
  text = rt::replaceAll(text, "\t", "");
  return rt::alltrim(text);
}

// An element of the service's list that cannot be read: raised like any run-time failure.
void raiseBadRate(std::string_view member, const rt::Value& element) {
  // The record names the missing or bad member as the operation and carries the element as its
  // argument. canDefault lets a handler answer "default", after which raiseError returns and the
  // caller skips the element.
  rt::ErrorRecord record = rt::ErrorRecord::make(rt::ErrorCode::Argument, "BASE", 1132, member);
  record.description = "Taxa sem " + std::string(member) + " ou com valor que não é número"_cp850.str();
  record.canDefault = true;
  record.args.push_back(element);
  rt::raiseError(record);
}

}  // namespace

std::string rateServiceAddress() {
  std::string address = rt::alltrim(cfg::readSetting(kRateServiceSetting).value_or(""));
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string ratePageAddress(rt::Date day) {
  // For 5 March 2020 this ends in "consulta.asp?data=05/03/2020".
  day = orToday(day);
  return rateServiceAddress() + "/Informacoes/Taxas/consulta.asp?data=" + twoDigits(day.day()) + "/" +
         twoDigits(day.month()) + "/" + fourDigits(day.year());
}

std::string rateServiceRequest(rt::Date day) {
  day = orToday(day);
  // For 5 March 2020 this ends in "dia=2020-03-05T02:00:000Z"; the time part is a fixed text.
  return rateServiceAddress() + "/Informacoes/ObterTaxasDoDia?dia=" + fourDigits(day.year()) + "-" +
         twoDigits(day.month()) + "-" + twoDigits(day.day()) + "T02:00:000Z";
}

rt::Value ratePageRows(const std::string& html, const std::string& filter) {
  rt::Value rows = rt::Value::array();
  const HtmlPage page(html);
  // Only the first table inside the body is read. A page without one, including text that is not
  // HTML, gives the empty list.
  const std::optional<std::size_t> table = page.firstInside(page.body(), "table");
  if (!table) return rows;
  const std::vector<std::size_t> tableRows = rowsOf(page, *table);

  const long long total = static_cast<long long>(tableRows.size());
  for (long long i = 0; i < total; ++i) {
    // The bar advances for every row, including rows that are later dropped.
    ui::ProgressRequest bar;
    bar.current = i + 1;
    bar.total = total;
    bar.message = "Processando arquivo";
    ui::progressBar(bar);

    std::vector<std::size_t> cells;
    for (std::size_t n : page.childElements(tableRows[i])) {
      const std::string& name = page.nodes()[n].name;
      if (name == "td" || name == "th") cells.push_back(n);
    }
    // A row with no td/th cells is skipped, which also guarantees that arr()[0] exists for the
    // filter below.
    if (cells.empty()) continue;
    rt::Value row = rt::Value::array();
    for (std::size_t cell : cells) row.arr().push_back(rt::Value(cellText(page, cell)));
    // The filter is a case-sensitive substring match on the first cell's code page 850 text, so
    // "dolar" matches nothing on a page that says "DOLAR".
    if (!filter.empty() && row.arr()[0].text().find(filter) == std::string::npos) continue;
    rows.arr().push_back(row);
  }
  return rows;
}

rt::Value customsRateRows(const std::string& filter, rt::Date day) {
  RT_FRAME("HBTAXA", "TAXAADUANA");
  // The whole screen is saved before the download, which can show a failure alert, and the
  // progress bar draws on it. It is restored on both return paths.
  const rt::Value screen = ui::saveWholeScreen();
  std::string target;
  if (!download(ratePageAddress(day), target, /*showFailures=*/true)) {
    ui::restoreWholeScreen(screen);
    return rt::Value::array();
  }
  std::string html;
  cfg::fmemoRead(target, html);
  // The page is parsed before the downloaded file is removed; the result of the removal is
  // ignored.
  rt::Value rows = ratePageRows(html, filter);
  (void)os::remove(target);
  ui::restoreWholeScreen(screen);
  return rows;
}

rt::Value customsRates(rt::Date day) {
  RT_FRAME("HBTAXA", "GETTAXASADUANEIRAS");
  rt::Value rates = rt::Value::hash();
  rt::Value result = getInfoWeb(rateServiceRequest(day), /*alertOnFailure=*/false);
  // Any status other than 200 gives the empty map. alertOnFailure false keeps the failure off the
  // screen.
  if (result.hsh().find(rt::Value("nStatus"))->asInt() != 200) return rates;
  const rt::Value* body = result.hsh().find(rt::Value("xResposta"));
  // A body that is not text is parsed as empty text. A reply that is not an object, such as an
  // array, gives the empty map.
  rt::Value reply = jsonToValue(body->isText() ? std::string_view(body->text()) : std::string_view());
  if (!reply.isHash()) return rates;
  const rt::Value* inner = reply.hsh().find(rt::Value("Result"));
  if (inner == nullptr || !inner->isHash()) return rates;
  const rt::Value* list = inner->hsh().find(rt::Value("Taxas"));
  if (list == nullptr || !list->isArray()) return rates;
  for (const rt::Value& element : list->arr()) {
    const rt::Value* code = element.isHash() ? element.hsh().find(rt::Value("codigo")) : nullptr;
    const rt::Value* rate = element.isHash() ? element.hsh().find(rt::Value("taxaFiscal")) : nullptr;
    // An element that is not an object has both pointers null, so it is reported as missing
    // "codigo".
    if (code == nullptr || code->isNil()) {
      raiseBadRate("codigo", element);
      continue;
    }
    if (rate == nullptr || !rate->isNumber()) {
      raiseBadRate("taxaFiscal", element);
      continue;
    }
    // A later element with the same code overwrites the earlier one. Rates are rounded to four
    // decimals, for example 5.98765 to 5.9877 and 0.03455 to 0.0346.
    rates.hsh().set(*code, rt::Value(rt::Number(rt::roundHalfAway(rate->asDouble(), 4), 4)));
  }
  return rates;
}

rt::Value customsRate(const rt::Value& code, rt::Date day) {
  RT_FRAME("HBTAXA", "GETTAXAADUANEIRAS");
  rt::Value rates = customsRates(day);
  const rt::Value* rate = rates.hsh().find(code);
  // A code missing from the map gives 0.0 with one decimal, not nil.
  return rate ? *rate : rt::Value(rt::Number(0.0, 1));
}

void customsRateCommand(const std::vector<std::string>& args) {
  RT_FRAME("HBTAXA", "HBTAXA");
  scr::Screen& s = scr::screen();
  // Arguments past the end read as "", so they count as absent.
  auto argAt = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  const std::string currency = argAt(0);
  std::string dateText = argAt(1);
  std::string option = argAt(2);
  // "taxa DOLAR -s": an option where the date goes is the option (a date never starts with "-").
  if (option.empty() && dateText.starts_with("-")) std::swap(dateText, option);
  // Any option starting "-s" in either case selects quiet mode, for example "-s" or "-S".
  const bool quiet = rt::lower(option).starts_with("-s");

  if (currency == "/?") {
    s.qout("Taxa <Moeda> [<data>] [-s ]");
    s.qout("-s modo silencioso");
    return;
  }
  rt::Date day;
  if (!dateText.empty()) {
    // A date that cannot be read, such as 31/02/20, gives an empty Date. The message is printed
    // and nothing is downloaded.
    day = rt::textToDate(dateText, "DD/MM/YY", kDateEpoch);
    if (day.isEmpty()) {
      s.qout("Data inválida: "_cp850.str() + dateText);
      return;
    }
  }
  // The currency argument is used as the filter on the first cell of each row.
  rt::Value rows = customsRateRows(currency, day);
  if (quiet) {
    if (!rows.arr().empty()) {
      const rt::Array& first = rows.arr()[0].arr();
      // Quiet mode prints only the third cell of the first matching row, with qqout and so on no
      // new line. No match prints nothing.
      s.qqout(first.size() >= 3 ? first[2].text() : std::string());
    }
    return;
  }
  for (const rt::Value& row : rows.arr()) s.qout(" " + text::valueToText(row));
}

namespace {

// A missing or non-date argument gives an empty Date, which the routines read as today.
rt::Date dateArg(std::span<rt::Value> args, std::size_t i) {
  const rt::Value& v = rt::arg(args, i);
  return v.isDate() ? v.date() : rt::Date();
}

const rt::RoutineRegistration kRegistration{
    {"TAXAADUANA", [](std::span<rt::Value> args) {
       return customsRateRows(rt::arg(args, 0).textOr(""), dateArg(args, 1));
     }},
    {"GETTAXASADUANEIRAS", [](std::span<rt::Value> args) { return customsRates(dateArg(args, 0)); }},
    {"GETTAXAADUANEIRAS", [](std::span<rt::Value> args) { return customsRate(rt::arg(args, 0), dateArg(args, 1)); }},
    {"HBTAXA", [](std::span<rt::Value> args) {
       std::vector<std::string> texts;
       // Arguments that are not text become "", so they act like absent arguments.
       for (const rt::Value& v : args) texts.push_back(v.isText() ? v.text() : std::string());
       customsRateCommand(texts);
       return rt::Value();
     }},
};

}  // namespace
}  // namespace web
