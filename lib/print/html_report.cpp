// INIHTML, TAGIMG, FIMHTML, ISHTML, NAVEGADOR and CMDNAVEG.
//
// FIMHTML delivers the page one of three ways:
//   1. NOMEREMOTO "WINDOWS <printer>", a page, and the print-relay program present: the relay
//      prints the page on that printer ("<relay> <page> 80 <printer>", as arguments) and the
//      page is deleted;
//   2. NOMEREMOTO set and a print file whose name holds "HOST": the file goes to the print
//      spooler (the queue named after the share of NOMEREMOTO, or the default queue when the
//      printer is this computer's) and is deleted once the spooler has it;
//   3. otherwise the page is closed and, when asked, shown in the browser or printed.
#include "lib/print/html_report.h"

#include <span>

#include "lib/config/settings_file.h"
#include "lib/os/printer_port.h"
#include "lib/os/shell_execute.h"
#include "lib/print/concat.h"
#include "lib/print/print_relay.h"
#include "lib/files/maintenance_log.h"
#include "lib/ui/message_box.h"
#include "platform/expr/expr.h"
#include "platform/os/console_io.h"
#include "platform/os/desktop.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/process.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/date.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_handover.h"

namespace lprint {

namespace {

constexpr int kDeleteAttempts = 50;
constexpr double kPrintWaitSeconds = 5;
constexpr int kTitleBlanks = 26;
constexpr std::string_view kBrowserLog = "CMDHTML.LOG";

struct NamedColour {
  const char* name;
  const char* rgb;
};
constexpr NamedColour kColours[] = {
    {"BRANCO", "#FFFFFF"}, {"AMARELO", "#FFFF00"}, {"VERMELHO", "#FF0000"},     {"VERDE", "#00FF00"},
    {"AZUL", "#0000FF"},   {"MAGENTA", "#FF00FF"}, {"CIANO", "#00FFFF"},        {"CINZA", "#C0C0C0"},
    {"AZUL ESCURO", "#000080"}, {"PRETO", "#000000"},
};
constexpr int kFontSizes[] = {8, 10, 12, 14, 16, 18, 24};

std::optional<std::string> textSetting(std::string_view name) {
  auto v = rt::variables().getIf(name, 'C');
  if (!v) return std::nullopt;
  return v->text();
}

std::optional<bool> logicalSetting(std::string_view name) {
  auto v = rt::variables().getIf(name, 'L');
  if (!v) return std::nullopt;
  return v->logical();
}

std::string expanded(const std::string& text) {
  rt::Value v = concat(text);
  return v.isText() ? v.text() : std::string();
}

// An attribute value between double quotes: a quote inside it would end the attribute.
std::string quoted(std::string_view value) { return "\"" + rt::replaceAll(value, "\"", "&quot;") + "\""; }

// The box characters of the host's report code: plain-text ones inside a page.
void setBoxCharacters(bool plain) {
  rt::Variables& vars = rt::variables();
  if (plain) {
    vars.set("QUADRO0", rt::Value(" -"));
    for (const char* name : {"QUADRO1", "QUADRO2", "QUADRO3"}) vars.set(name, rt::Value(" + "));
    return;
  }
  vars.set("QUADRO0", rt::Value("│─"_cp850.str()));
  vars.set("QUADRO1", rt::Value("┌┬┐"_cp850.str()));
  vars.set("QUADRO2", rt::Value("├┼┤"_cp850.str()));
  vars.set("QUADRO3", rt::Value("└┴┘"_cp850.str()));
}

// The page's lines go to the print channel whatever the device; the device is put back after.
class PrintChannel {
 public:
  PrintChannel() : previous_(scr::screen().setDevice("PRINTER")) {}
  ~PrintChannel() { scr::screen().setDevice(previous_); }
  PrintChannel(const PrintChannel&) = delete;
  PrintChannel& operator=(const PrintChannel&) = delete;

  // A line of its own at column 0.
  void line(std::string_view text) {
    scr::Screen& s = scr::screen();
    s.devPos(s.pcol() > 0 ? s.prow() + 1 : s.prow(), 0);
    s.devOut(text);
  }
  // Text where the print head is.
  void here(std::string_view text) { scr::screen().devOut(text); }
  void nextRow() {
    scr::Screen& s = scr::screen();
    s.devPos(s.prow() + 1, 0);
  }

 private:
  std::string previous_;
};

bool remoteIsWindowsPrinter(const std::string& remote) {
  return rt::upper(rt::replaceAll(remote, " ", "")).starts_with("WINDOWS");
}

// The relay and network paths do not write a page: the report is plain text for a printer.
bool printsAsText(const std::string& remote, const std::string& printFile) {
  return remoteIsWindowsPrinter(remote) ||
         (!rt::alltrim(remote).empty() && rt::upper(printFile).find("HOST") != std::string::npos);
}

// Deletes a printed file, one attempt straight after another while it is still held.
void deletePrinted(const std::string& file) {
  for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
    if (os::remove(os::hostPath(file)).isOk() || !os::exists(os::hostPath(file))) return;
  }
}

void closePrintFile() {
  scr::Screen& s = scr::screen();
  s.setPrinter(false);
  (void)s.setPrinterTarget("");
}

// Way 1: the print-relay program prints the page on a printer of the system.
void printThroughRelay(const std::string& file, const std::string& remote) {
  const std::string printer = rt::alltrim(remote.size() > 8 ? remote.substr(8) : std::string());
  closePrintFile();
  scr::screen().setDevice("SCREEN");
  ui::messageLine("Visualizando impressão..."_cp850.str());
  {
    scr::ScreenHandedOver handedOver;
    (void)os::runAndWait({os::fullPath(os::hostPath(relayProgramFile())), file, "80", printer});
  }
  deletePrinted(file);
}

// Way 2: the file goes to the spooler queue of the network printer.
void printThroughSpooler(const std::string& file, const std::string& remote) {
  closePrintFile();
  scr::Screen& s = scr::screen();
  s.setDevice("SCREEN");
  const std::string trimmed = rt::alltrim(remote);
  ui::messageLine("Enviando impressão... ("_cp850.str() + trimmed + ")");
  const std::string image = s.saveAll();
  const std::string computer = rt::upper(cfg::computerName());
  const bool local = !computer.empty() && rt::upper(trimmed).find(computer) != std::string::npos;
  std::string queue = "PRN";
  if (!local) {
    los::RemotePrinter target = los::splitRemoteName(trimmed);
    queue = target.share.empty() ? target.computer : target.share;
  }
  std::string bytes;
  rt::Status sent = rt::Status::error(rt::Status::Kind::NotFound, 2, file);
  if (cfg::fmemoRead(file, bytes)) sent = os::spoolPrintJob(queue, bytes);
  ui::messageLine("Aguardando impressão... ("_cp850.str() + trimmed + ")");
  if (sent.isOk()) {
    deletePrinted(file);
  } else {
    // The report stays where it is, so it can be printed once the printer is reachable.
    ui::alertBox(rt::Value("Não foi possível enviar a impressão;("_cp850.str() + trimmed + ");" + file),
                 std::vector<std::string>{"Ok"});
  }
  s.restoreAll(image);
}

// The page as written holds the report's code page 850 bytes; it declares UTF-8.
void convertPageText(const std::string& file) {
  std::string text;
  if (!cfg::fmemoRead(file, text) || text.empty()) return;
  cfg::memoWrite(file, rt::cp850ToUtf8(text));
}

// An image tag from a list: the first element is the picture's address, the others are
// attributes written as they are ({"logo.png", "width=80"}).
std::string imageFromList(const rt::Value& list) {
  std::string tag;
  for (std::size_t i = 0; i < list.arr().size(); ++i) {
    const rt::Value& entry = list.arr()[i];
    const std::string text = entry.isText() ? expanded(entry.text()) : std::string();
    tag += i == 0 ? "<img src=" + quoted(text) : " " + text;
  }
  return tag + ">";
}

std::string bottomImage() {
  rt::Value v = rt::variables().get("HTM_IMAGER");
  if (v.isText()) return "<image src=" + quoted(expanded(v.text())) + "><br>";
  if (v.isArray() && !v.arr().empty()) return imageFromList(v) + "<br>";
  return "";
}

void runAfter(const rt::Value& after) {
  if (after.isBlock()) expr::evalBlock(after);
  else if (after.isText() && !rt::alltrim(after.text()).empty()) expr::evaluate(after.text());
}

bool developerStation() {
  return rt::upper(cfg::varAmbiente("AMBIENTE")).starts_with("CORVAN") &&
         rt::upper(cfg::varAmbiente("ESTACAO")).starts_with("ESTDEVPC");
}

void offerPage(const std::string& file, bool offer) {
  if (auto v = logicalSetting("VISUALHTML")) offer = *v;
  scr::Screen& s = scr::screen();
  s.clearKeys();
  if (!offer) return;
  std::vector<std::string> buttons{"Sim", "Não"_cp850.str()};
  if (developerStation()) buttons.push_back("Imprimir");
  const int answer = ui::alertBox(rt::Value("Deseja visualizar a pagina agora ?"), buttons);
  if (answer != 1 && answer != 3) return;
  if (logicalSetting("CMDSTART").value_or(false)) {
    openInBrowser(file);
  } else if (answer == 3) {
    los::shellExecute(rt::Value(file), rt::Value(2));
    s.inkey(kPrintWaitSeconds);
    deletePrinted(file);
  } else {
    los::shellExecute(rt::Value(file));
  }
}

}  // namespace

std::optional<std::string> colourOfName(std::string_view name) {
  const std::string wanted = rt::upper(rt::alltrim(name));
  for (const NamedColour& c : kColours)
    if (wanted == c.name) return std::string(c.rgb);
  return std::nullopt;
}

std::optional<int> fontSizeOf(int sizeNumber) {
  if (sizeNumber < 1 || sizeNumber > 7) return std::nullopt;
  return kFontSizes[sizeNumber - 1];
}

std::string styleLine(const PageStyle& style) {
  std::string rule;
  if (auto custom = textSetting("ESTILOHTM")) {
    rule = rt::lower(*custom);
  } else {
    rule = "body { color:" + colourOfName(style.textColour).value_or("#000000") +
           "; background-color:" + colourOfName(style.background).value_or("#FFFFFF") + ";";
    if (style.bold) rule += "font-weight: bold; ";
    if (style.size)
      if (auto size = fontSizeOf(*style.size)) rule += " font-size: " + std::to_string(*size) + "; ";
    rule += " }";
  }
  return "<style>" + rule + "@media print { #mudapagina {page-break-after:always; }}</STYLE>";
}

std::string imageTag() {
  RT_FRAME("DUZAZERO", "TAGIMG");
  rt::Value v = rt::variables().get("HTM_IMAGEC");
  if (v.isText()) {
    std::string tag = "<img src=" + quoted(expanded(v.text())) + " ";
    if (auto align = textSetting("HTM_ALIGN")) tag += "align=" + quoted(*align);
    return tag + " >";
  }
  if (v.isArray() && !v.arr().empty()) return imageFromList(v);
  return "";
}

bool startPage(const PageStyle& style) {
  RT_FRAME("DUZAZERO", "INIHTML");
  const std::string remote = textSetting("NOMEREMOTO").value_or("");
  if (printsAsText(remote, scr::screen().printerTarget())) return true;

  std::string title = style.title;
  if (auto tmpl = textSetting("TITLEHTML")) title = expanded(*tmpl);
  setBoxCharacters(true);

  PrintChannel page;
  page.line("<html>");
  page.line("<head>");
  page.line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
  std::string blanks;
  for (int i = 0; i < kTitleBlanks; ++i) blanks += "&nbsp;";
  page.line("<title>" + title + " - " + "Corvan Informatica " + blanks + "</title>");
  page.line(styleLine(style));
  if (logicalSetting("EMAIL_XML").value_or(true)) {
    page.line("<!--");
    page.line("Pagina criada em: " + rt::dateToText(rt::Date::today()) + " as " + rt::timeText());
    std::string system;
    if (auto name = textSetting("CTIT_SIST")) system += "Pelo Sistema " + *name + " - ";
    if (auto version = textSetting("c_Versao")) system += *version;
    page.line(system);
    page.line(cfg::readSetting(kNoticeSetting).value_or(""));
    page.line("-->");
  }
  page.line("</head>");
  page.line("<body>");
  if (const std::string tag = imageTag(); !tag.empty()) page.line(tag + "<br>");
  page.here("<pre>");
  page.nextRow();
  return true;
}

bool finishPage(const rt::Value& after, bool offer) {
  RT_FRAME("DUZAZERO", "FIMHTML");
  scr::Screen& s = scr::screen();
  const std::string file = s.printerTarget();
  const std::string remote = textSetting("NOMEREMOTO").value_or("");
  if (remoteIsWindowsPrinter(remote) && isPageName(file) && relayPresent()) {
    printThroughRelay(file, remote);
    return true;
  }
  if (!rt::alltrim(remote).empty() && rt::upper(file).find("HOST") != std::string::npos) {
    printThroughSpooler(file, remote);
    return true;
  }
  {
    PrintChannel page;
    page.line("</pre>");
    if (const std::string tag = bottomImage(); !tag.empty()) page.line(tag);
    page.line("</body>");
    page.line("</html>");
  }
  setBoxCharacters(false);
  closePrintFile();
  if (!file.empty()) convertPageText(file);
  runAfter(after);
  offerPage(file, offer);
  return true;
}

bool isPageName(std::string_view fileName) { return rt::upper(fileName).find(".HTM") != std::string::npos; }

std::string browserCommand() {
  RT_FRAME("DUZAZERO", "NAVEGADOR");
  auto exists = [](const std::string& path) {
    const std::string host = os::findCase(path);
    return !rt::alltrim(path).empty() && os::isRegularFile(host);
  };
  const std::string comspec = rt::replaceAll(rt::upper(os::environment("COMSPEC").value_or("")), "COMMAND.COM", "CMD.EXE");
  if (exists(comspec)) return comspec + " /C START";
  for (const char* browser : {"C:\\ARQUIV~1\\INTERN~1\\IEXPLORE.EXE", "C:\\PROGRA~1\\INTERN~1\\IEXPLORE.EXE"})
    if (exists(browser)) return browser;
  return cfg::varAmbiente("CMDNAVEG");
}

void openInBrowser(std::string_view fileIn) {
  RT_FRAME("DUZAZERO", "CMDNAVEG");
  const std::string file(fileIn);
  const bool configured = !rt::alltrim(cfg::varAmbiente("CMDNAVEG")).empty();
  const bool loadHigh = logicalSetting("LOADHIGH").value_or(false);
  // What runs: the desktop's opener with the page (the system's "START page"), or the words
  // of the browser command followed by the page, glued to the last word when the command
  // ends without a blank as the command is written to be. The page is never read by an
  // interpreter.
  std::string commandText;
  os::ArgumentList argv;
  if (!configured || loadHigh) {
    commandText = (configured ? "LH START " : "START ") + file;
  } else {
    const std::string browser = browserCommand();
    commandText = browser + file;
    if (!browser.ends_with(" /C START")) {
      argv = os::splitParameters(browser);
      if (argv.empty() || browser.back() == ' ' || browser.back() == '\t') argv.push_back(file);
      else argv.back() += file;
    }
  }
  if (logicalSetting("CMDHTM").value_or(false)) files::writeLog(std::string(kBrowserLog), rt::Value(commandText));
  if (argv.empty()) {
    los::shellExecute(rt::Value(file));
    return;
  }
  (void)os::startDetached(argv);
}

namespace {

rt::Value iniHtmlRoutine(std::span<rt::Value> args) {
  PageStyle style;
  style.title = rt::arg(args, 0).textOr("");
  style.textColour = rt::arg(args, 1).textOr("PRETO");
  style.background = rt::arg(args, 2).textOr("BRANCO");
  style.bold = rt::arg(args, 3).logicalOr(false);
  if (rt::arg(args, 4).isNumber()) style.size = static_cast<int>(rt::arg(args, 4).asInt());
  return rt::Value(startPage(style));
}

const rt::RoutineRegistration kRoutines{
    {"INIHTML", iniHtmlRoutine},
    {"TAGIMG", [](std::span<rt::Value>) { return rt::Value(imageTag()); }},
    {"FIMHTML", [](std::span<rt::Value> args) {
       return rt::Value(finishPage(rt::arg(args, 0), rt::arg(args, 1).logicalOr(true)));
     }},
    {"ISHTML", [](std::span<rt::Value> args) { return rt::Value(isPageName(rt::arg(args, 0).textOr(""))); }},
    {"NAVEGADOR", [](std::span<rt::Value>) { return rt::Value(browserCommand()); }},
    {"CMDNAVEG", [](std::span<rt::Value> args) {
       openInBrowser(rt::arg(args, 0).textOr(""));
       return rt::Value();
     }},
};

}  // namespace

}  // namespace lprint
