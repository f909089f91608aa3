// Reports as HTML pages: the page INIHTML and FIMHTML write around a report, the page as a
// real browser (headless Chromium) shows it, the ways FIMHTML delivers a page, opening pages
// in the browser, and the print-relay program's check before it may run.
#include "lib/print/html_report.h"

#include <gtest/gtest.h>

#include "lib/config/settings_file.h"
#include "lib/print/print_relay.h"
#include "lib/print/print_test_support.h"
#include "platform/os/desktop.h"
#include "platform/os/device_connections.h"
#include "platform/os/files.h"
#include "platform/os/process.h"
#include "platform/os/file_digest.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "tests/support/scoped_env.h"
#include "tests/support/web_server.h"

namespace lprint {
namespace {

using testing::argumentRecorder;
using testing::kLook;
using testing::PrintFolder;
using testing::recordedArguments;

// The report a host prints between INIHTML and FIMHTML: code page 850 text.
void printReport() {
  // Writes two report rows to the print file: the first at column 0, the second one row down at
  // column 4, which gives "    Total" in the page; the "<1>" stays raw in the file so the browser
  // test can see it escaped in the DOM.
  scr::Screen& s = scr::screen();
  s.setDevice("PRINTER");
  s.devPos(s.prow(), 0);
  s.devOut("Relat\xA2rio de pe\x87" "as: S\xC6o Paulo <1>");
  s.devPos(s.prow() + 1, 4);
  s.devOut("Total: 1.234,50");
  // The device goes back to the screen, as a host would leave it before FIMHTML.
  s.setDevice("SCREEN");
}

// Splits on CR LF. An empty file gives one empty line, and text that ends in CR LF gives an empty
// last line, since start then equals the size and the loop runs once more.
std::vector<std::string> fileLines(const std::string& path) {
  std::string text;
  EXPECT_TRUE(cfg::fmemoRead(path, text));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Colour names are upper-cased and trimmed before lookup, so "azul" is #0000FF, while an unknown
// "LILAS" falls back to #FFFFFF as background and an unknown "ROSA" to #000000 as text colour;
// size 3 gives 12 and size 9 gives no font-size.
TEST(HtmlPage, StyleLines) {
  PrintFolder f;
  auto style = [](const char* text, const char* background, bool bold, std::optional<int> size) {
    PageStyle s;
    s.textColour = text;
    s.background = background;
    s.bold = bold;
    s.size = size;
    return styleLine(s);
  };
  const std::string media = "@media print { #mudapagina {page-break-after:always; }}</STYLE>";
  EXPECT_EQ(style("azul", "LILAS", false, std::nullopt), "<style>body { color:#0000FF; background-color:#FFFFFF; }" + media);
  EXPECT_EQ(style("AZUL ESCURO", "CINZA", true, 3),
            "<style>body { color:#000080; background-color:#C0C0C0;font-weight: bold;  font-size: 12;  }" + media);
  EXPECT_EQ(style("ROSA", "PRETO", false, 9), "<style>body { color:#000000; background-color:#000000; }" + media)
      << "an unknown colour is black, a size out of 1..7 none";
  // ESTILOHTM replaces the whole body rule, lower-cased, whatever colours, bold or size the style
  // asks for; the media rule is still appended.
  rt::variables().set("ESTILOHTM", rt::Value("BODY { COLOR: RED }"));
  EXPECT_EQ(style("AZUL", "BRANCO", true, 1), "<style>body { color: red }" + media);
  // Size numbers 1..7 map in order onto 8, 10, 12, 14, 16, 18 and 24.
  for (int n = 1; n <= 7; ++n) EXPECT_EQ(fontSizeOf(n), (std::array{8, 10, 12, 14, 16, 18, 24})[n - 1]);
}

// Without HTM_IMAGEC there is no tag; a text one gives two blanks before ">" when HTM_ALIGN is
// missing, because both the src part and the closing " >" bring a blank.
TEST(HtmlPage, TheImageTags) {
  PrintFolder f;
  EXPECT_EQ(imageTag(), "");
  rt::variables().set("HTM_IMAGEC", rt::Value("logo.png"));
  EXPECT_EQ(imageTag(), "<img src=\"logo.png\"  >");
  rt::variables().set("HTM_ALIGN", rt::Value("right"));
  EXPECT_EQ(imageTag(), "<img src=\"logo.png\" align=\"right\" >");
  // Each text entry of the list is expanded by CONCAT: the first becomes "IMG1.png" as the src,
  // and the others, which hold no bars, are written unchanged.
  rt::variables().set("HTM_IMAGEC", rt::list("|\"IMG\" + \"1\"|.png", "width=20", "alt=\"x\""));
  EXPECT_EQ(imageTag(), "<img src=\"IMG1.png\" width=20 alt=\"x\">");
  rt::variables().set("HTM_IMAGEC", rt::Value("a\"b.png"));
  // HTM_ALIGN is still set from above, so the registered TAGIMG adds it.
  EXPECT_EQ(rt::registry().call("TAGIMG").text(), "<img src=\"a&quot;b.png\" align=\"right\" >") << "a quote cannot end the attribute";
}

// The notice line is stored as the installation setting in cookie.sys, and INIHTML gets a nil
// bold, which means false, and size 3.
TEST(HtmlPage, ThePageAroundAReport) {
  PrintFolder f;
  rt::variables().set("VISUALHTML", rt::Value(false));
  rt::variables().set("CTIT_SIST", rt::Value("Vendas"));
  rt::variables().set("c_Versao", rt::Value("7.1"));
  rt::variables().set("HTM_IMAGER", rt::Value("rodape.png"));
  cfg::putMemo(kNoticeSetting, false, "Uso interno", "cookie.sys");
  ASSERT_TRUE(scr::screen().setPrinterTarget("RELAT.HTM"));
  ASSERT_TRUE(rt::registry().call("INIHTML", {rt::Value("Vendas do dia"), rt::Value("azul"), rt::Value("LILAS"), rt::Value(), rt::Value(3)}).logical());
  // Between INIHTML and FIMHTML the box characters are plain text; FIMHTML sets the code page 850
  // box bytes back.
  EXPECT_EQ(rt::variables().get("QUADRO0").text(), " -");
  EXPECT_EQ(rt::variables().get("QUADRO3").text(), " + ");
  printReport();
  // The after-expression "GRAVADA := .T." is evaluated once the page is closed, and the check
  // below shows that it ran.
  ASSERT_TRUE(rt::registry().call("FIMHTML", {rt::Value("GRAVADA := .T."), rt::Value(true)}).logical());
  EXPECT_EQ(f.screen().snapshotText(), "") << "VISUALHTML false asks nothing";
  EXPECT_TRUE(rt::variables().get("GRAVADA").logicalOr(false)) << "the after-expression ran";
  EXPECT_EQ(rt::variables().get("QUADRO1").text(), "\xDA\xC2\xBF");
  EXPECT_EQ(scr::screen().printerTarget(), "") << "the print file is closed";

  std::vector<std::string> lines = fileLines(f.path("RELAT.HTM"));
  // Eighteen lines; the creation line holds the current date and time, so it is replaced before
  // comparing. "<body><pre>" is one line because "<pre>" is written where the print head stands,
  // and the report begins on the next row.
  ASSERT_EQ(lines.size(), 18u);
  ASSERT_TRUE(lines[6].starts_with("Pagina criada em: ")) << lines[6];
  lines[6] = "Pagina criada em: <when>";
  std::string blanks;
  for (int i = 0; i < 26; ++i) blanks += "&nbsp;";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "<html>", "<head>", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
                       "<title>Vendas do dia - Corvan Informatica " + blanks + "</title>",
                       "<style>body { color:#0000FF; background-color:#FFFFFF; font-size: 12;  }@media print { "
                       "#mudapagina {page-break-after:always; }}</STYLE>",
                       "<!--", "Pagina criada em: <when>", "Pelo Sistema Vendas - 7.1", "Uso interno", "-->",
                       "</head>", "<body><pre>", "Relatório de peças: São Paulo <1>", "    Total: 1.234,50", "</pre>",
                       "<image src=\"rodape.png\"><br>", "</body>", "</html>"}))
      << "the page is written in UTF-8, the encoding it declares";
}

// A remote starting with "WINDOWS", or any remote together with a print file whose name holds
// "HOST", means a plain-text printer: startPage returns true, writes nothing and leaves QUADRO0
// undefined.
TEST(HtmlPage, NothingIsWrittenForPrintersThatTakePlainText) {
  struct Case {
    const char* remote;
    const char* file;
  } cases[] = {{"WINDOWS HP LaserJet", "REL.HTM"}, {"\\\\CAIXA\\EPSON", "HOST01.PRN"}};
  for (const Case& c : cases) {
    PrintFolder f;
    rt::variables().set("NOMEREMOTO", rt::Value(c.remote));
    ASSERT_TRUE(scr::screen().setPrinterTarget(c.file));
    EXPECT_TRUE(startPage({}));
    EXPECT_FALSE(rt::variables().exists("QUADRO0")) << c.remote;
    (void)scr::screen().setPrinterTarget("");
    std::string text;
    ASSERT_TRUE(cfg::fmemoRead(c.file, text));
    EXPECT_EQ(text, "") << c.remote;
  }
}

// ---- The page in a real browser ----------------------------------------------------------

std::string chromium() { return os::findProgram("chromium"); }

// Runs headless Chromium on `url` with extra arguments; its standard output.
std::string runChromium(const std::string& profile, const std::string& arguments, const std::string& url) {
  // The timeout bounds a browser that hangs, each run gets its own profile folder, stderr is
  // dropped so only the DOM or nothing comes back, and the URL and profile are single-quoted for
  // the shell.
  return testing::commandOutput("timeout 180 " + chromium() + " --headless --no-sandbox --disable-gpu --no-first-run " +
                                "--user-data-dir='" + profile + "' " + arguments + " '" + url + "' 2>/dev/null");
}

TEST(HtmlPageInBrowser, ChromiumShowsTheFrameTheTextAndTheImages) {
  // The test is skipped, not failed, where Chromium cannot be found.
  if (chromium().empty()) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  PrintFolder f;
  // A 2x2 red PNG as the top image.
  const std::string png(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x44\x0c"
      "\x10\x0a\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      73);
  // The image sits beside the page, so the relative src "logo.png" resolves against the page's
  // folder.
  testsupport::writeFile(f.path("logo.png"), png);
  rt::variables().set("VISUALHTML", rt::Value(false));
  rt::variables().set("HTM_IMAGEC", rt::Value("logo.png"));
  ASSERT_TRUE(scr::screen().setPrinterTarget("RELAT.HTM"));
  PageStyle style;
  style.title = "Vendas";
  style.textColour = "AZUL";
  style.background = "CINZA";
  style.bold = true;
  ASSERT_TRUE(startPage(style));
  printReport();
  // offer false, and VISUALHTML false too, so no dialog waits for a key.
  ASSERT_TRUE(finishPage({}, false));

  // The page is looked at from a page beside it, which reads the computed style.
  testsupport::writeFile(f.path("check.html"), R"~(<html><body><iframe id="f" src="RELAT.HTM"></iframe><script>
document.getElementById('f').onload = function () {
  var d = this.contentDocument, pre = d.querySelector('pre'), img = d.querySelector('img');
  var b = getComputedStyle(d.body), p = getComputedStyle(pre);
  var out = document.createElement('div');
  out.id = 'out';
  out.textContent = JSON.stringify({title: d.title, charset: d.characterSet, text: pre.textContent,
    font: p.fontFamily, color: b.color, background: b.backgroundColor, weight: b.fontWeight,
    image: img ? img.naturalWidth : -1, pageBreak: d.styleSheets[0].cssRules.length});
  document.body.appendChild(out);
};
</script></body></html>)~");
  // File access lets the script read the iframe's document under file: URLs; the virtual time
  // budget lets onload run before the DOM is dumped.
  const std::string dom = runChromium(f.path("profile"), "--allow-file-access-from-files --virtual-time-budget=10000 --dump-dom",
                                      "file://" + f.path("check.html"));
  const std::size_t start = dom.find("<div id=\"out\">");
  ASSERT_NE(start, std::string::npos) << dom;
  // 14 is the length of `<div id="out">`; the JSON is the text up to the next "</div>".
  const std::string json = dom.substr(start + 14, dom.find("</div>", start) - start - 14);
  std::string blanks;  // the no-break spaces, as the DOM is written out
  for (int i = 0; i < 26; ++i) blanks += "&nbsp;";
  // AZUL is rgb(0, 0, 255), CINZA #C0C0C0 is 192 per channel, bold computes to 700, and pre text
  // is monospace; "<1>" comes back as &lt;1&gt; because the dump writes the div's text escaped;
  // pageBreak counts the body rule and the @media rule.
  EXPECT_EQ(json, "{\"title\":\"Vendas - Corvan Informatica " + blanks +
                      "\",\"charset\":\"UTF-8\",\"text\":\"Relatório de peças: São Paulo &lt;1&gt;\\n    Total: 1.234,50\\n\","
                      "\"font\":\"monospace\",\"color\":\"rgb(0, 0, 255)\",\"background\":\"rgb(192, 192, 192)\","
                      "\"weight\":\"700\",\"image\":2,\"pageBreak\":2}");

  // A screenshot of the page on its own: only a non-trivial PNG, judged by size and signature, is
  // checked.
  const std::string shot = f.path("page.png");
  runChromium(f.path("profile"), "--window-size=800,600 --screenshot='" + shot + "'", "file://" + f.path("RELAT.HTM"));
  std::string bytes;
  ASSERT_TRUE(cfg::fmemoRead(shot, bytes));
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
}

// ---- Delivering and opening pages ---------------------------------------------------------

TEST(HtmlPage, TheOfferOpensThePage) {
  // The queued keys answer the offer with its first button; the desktop opener is replaced by a
  // recorder, and CMDNAVEG is unset so CMDSTART's path is not involved.
  PrintFolder f(std::string(1, kLook) + "\r");
  const std::string opener = argumentRecorder(f.dir().path().string(), "opener");
  os::setDesktopTools({opener, ""});
  testsupport::ScopedEnv browser("CMDNAVEG");
  browser.set(nullptr);
  ASSERT_TRUE(scr::screen().setPrinterTarget("RELAT.HTM"));
  startPage({});
  ASSERT_TRUE(finishPage());
  // Only two buttons, since this is not the developer station that adds "Imprimir".
  EXPECT_EQ(f.screen().dialogRows(), (std::vector<std::string>{"Deseja visualizar a pagina agora ?", "", "Sim     N\xC6o"}));
  EXPECT_EQ(recordedArguments(f.dir().path().string(), "opener"), f.path("RELAT.HTM") + "\n");
  os::setDesktopTools({});
}

// The page's name holds shell metacharacters; each branch must pass it as one argument with
// nothing run from it.
TEST(HtmlPage, CmdnavegHandsThePageOverAsOneArgument) {
  PrintFolder f;
  const std::string folder = f.dir().path().string();
  const std::string opener = argumentRecorder(folder, "opener");
  const std::string browser = argumentRecorder(folder, "browser");
  os::setDesktopTools({opener, ""});
  testsupport::ScopedEnv configured("CMDNAVEG");
  const std::string hostile = "rel; touch PWNED $(touch PWNED2) \"x\".htm";
  testsupport::writeFile(f.path(hostile), "<html></html>");

  // With CMDNAVEG unset the page goes to the desktop opener; CMDHTM true writes the "START <page>"
  // command text to CMDHTML.LOG.
  configured.set(nullptr);
  rt::variables().set("CMDHTM", rt::Value(true));
  openInBrowser(hostile);
  EXPECT_EQ(recordedArguments(folder, "opener"), f.path(hostile) + "\n");
  std::string log;
  ASSERT_TRUE(cfg::fmemoRead("CMDHTML.LOG", log));
  EXPECT_NE(log.find("START " + hostile), std::string::npos) << log;

  // The configured command ends without a blank, so the page is glued to its last word: the
  // browser gets "--pagina=<page>" as one argument, and neither PWNED file appears.
  configured.set((browser + " --pagina=").c_str());
  openInBrowser(hostile);
  EXPECT_EQ(recordedArguments(folder, "browser"), "--pagina=" + hostile + "\n");
  EXPECT_FALSE(os::exists(f.path("PWNED")));
  EXPECT_FALSE(os::exists(f.path("PWNED2")));
  EXPECT_EQ(browserCommand(), browser + " --pagina=") << "without COMSPEC or Internet Explorer, CMDNAVEG";
  os::setDesktopTools({});
}

// ".HTML" holds ".HTM", so it counts too; the comparison is on the upper-cased name, so "a.Htm"
// matches.
TEST(HtmlPage, PageNames) {
  EXPECT_TRUE(isPageName("relat.htm"));
  EXPECT_TRUE(isPageName("C:\\REL\\X.HTML"));
  EXPECT_FALSE(isPageName("relat.txt"));
  EXPECT_TRUE(rt::registry().call("ISHTML", {rt::Value("a.Htm")}).logical());
}

TEST(HtmlPage, AHostPrintFileGoesToTheSpoolerQueueOfTheShare) {
  PrintFolder f;
  const std::string folder = f.dir().path().string();
  // "lp" of this test: records its arguments and what it read.
  testsupport::writeFile(f.path("lp"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder + "/lp.args'\n/bin/cat > '" + folder + "/lp.job'\n");
  testing::commandOutput("/bin/chmod 755 '" + f.path("lp") + "'");
  testsupport::ScopedEnv path("PATH");
  path.set((folder + ":/usr/bin:/bin").c_str());
  rt::variables().set("NOMEREMOTO", rt::Value("\\\\OUTROPC\\EPSON"));
  ASSERT_TRUE(scr::screen().setPrinterTarget("HOST01.PRN"));
  // Raw bytes, with no page around them: a HOST file is sent as plain text.
  scr::screen().printerRaw("linha 1\r\n");
  ASSERT_TRUE(finishPage());
  EXPECT_EQ(testsupport::readFile(f.path("lp.args")), "-s\n-d\nEPSON\n");
  EXPECT_EQ(testsupport::readFile(f.path("lp.job")), "linha 1\r\n");
  EXPECT_FALSE(os::exists(f.path("HOST01.PRN"))) << "deleted once printed";
}

// PATH holds no lp, so sending fails: the alert shows the message split into rows, the key answers
// its Ok, and the file stays to be printed later.
TEST(HtmlPage, WithoutASpoolerTheHostPrintFileStays) {
  PrintFolder f(std::string(1, kLook) + "\r");
  testsupport::ScopedEnv path("PATH");
  path.set(f.dir().path().string().c_str());
  rt::variables().set("NOMEREMOTO", rt::Value("\\\\OUTROPC\\EPSON"));
  ASSERT_TRUE(scr::screen().setPrinterTarget("HOST01.PRN"));
  scr::screen().printerRaw("linha 1\r\n");
  ASSERT_TRUE(finishPage());
  EXPECT_EQ(f.screen().dialogRows(),
            (std::vector<std::string>{"N\xC6o foi poss\xA1vel enviar a impress\xC6o", "(\\\\OUTROPC\\EPSON)", "HOST01.PRN", "", "Ok"}));
  EXPECT_TRUE(os::exists(f.path("HOST01.PRN")));
}

// ---- The print-relay program --------------------------------------------------------------

// A digest as the setting holds it: 64 hexadecimal digits.
std::string hexOf(const os::Sha256& digest) {
  // Each byte becomes two lower-case digits, high half first: 0xA7 gives "a7".
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

// Each test gets a fresh web server serving a relay script that writes its arguments to
// relay.args, the digest of that script, and the relay address setting pointing at the server.
class RelayFolder : public ::testing::Test {
 protected:
  // The relay served by the test's web server: a script that records its arguments.
  void serveRelay(PrintFolder& f) {
    const std::string site = f.path("site");
    ASSERT_TRUE(os::createFolder(site));
    testsupport::writeFile(site + "/PRTRELAY.EXE",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + f.dir().path().string() + "/relay.args'\n");
    digest = hexOf(*os::fileSha256(site + "/PRTRELAY.EXE"));
    server = std::make_unique<testsupport::WebServer>(site);
    cfg::putMemo(kRelayAddressSetting, false, server->url("/files/PRTRELAY.EXE"), "cookie.sys");
  }
  std::string digest;
  std::unique_ptr<testsupport::WebServer> server;
};

// "S" accepts the download, as "N" refuses it below. With a digest that differs from the served
// file's, the fetched relay is deleted unrun and the page stays as a page.
TEST_F(RelayFolder, TheFetchedRelayRunsOnlyWithTheConfiguredDigest) {
  {
    // A digest that does not match: the fetched file is deleted and the page is finished as
    // a page.
    PrintFolder f("S");
    serveRelay(f);
    cfg::putMemo(kRelayDigestSetting, false, std::string(64, '0'), "cookie.sys");
    rt::variables().set("NOMEREMOTO", rt::Value("WINDOWS HP"));
    rt::variables().set("VISUALHTML", rt::Value(false));
    ASSERT_TRUE(scr::screen().setPrinterTarget("REL.HTM"));
    ASSERT_TRUE(finishPage());
    EXPECT_FALSE(os::exists(f.path("PRTRELAY.EXE")));
    EXPECT_FALSE(os::exists(f.path("relay.args"))) << "nothing ran";
    EXPECT_TRUE(os::exists(f.path("REL.HTM")));
  }
  {
    PrintFolder f("S");
    serveRelay(f);
    // The upper-cased digest is accepted, so the comparison ignores case.
    cfg::putMemo(kRelayDigestSetting, false, rt::upper(digest), "cookie.sys");
    // The printer is what follows the first eight characters, trimmed: "WINDOWS  HP LaserJet 1020"
    // loses "WINDOWS " and then the second blank, leaving "HP LaserJet 1020".
    rt::variables().set("NOMEREMOTO", rt::Value("WINDOWS  HP LaserJet 1020"));
    ASSERT_TRUE(scr::screen().setPrinterTarget("REL.HTM"));
    scr::screen().printerRaw("relat\xA2rio");
    ASSERT_TRUE(rt::registry().call("FIMHTML").logical());
    EXPECT_EQ(testsupport::readFile(f.path("relay.args")), "REL.HTM\n80\nHP LaserJet 1020\n");
    EXPECT_FALSE(os::exists(f.path("REL.HTM"))) << "the printed page is deleted";
  }
}

// Refusing the download fetches nothing, and a relay already in the folder does not pass the check
// without a configured digest.
TEST_F(RelayFolder, RefusingTheDownloadOrAnUnverifiedFileMeansNoRelay) {
  PrintFolder f("N");
  serveRelay(f);
  EXPECT_FALSE(relayPresent());
  EXPECT_FALSE(os::exists(f.path("PRTRELAY.EXE")));
  EXPECT_EQ(server->requests(), "") << "nothing fetched after No";
  // A file already in the folder whose digest is not configured does not run.
  testsupport::writeFile(f.path("PRTRELAY.EXE"), "#!/bin/sh\ntouch PWNED\n");
  EXPECT_FALSE(relayVerified());
}

}  // namespace
}  // namespace lprint
