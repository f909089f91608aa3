// The taxa command run as a user runs it, against a rate page served on this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/ampliar_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_server.h"

namespace {

// Three currency rows: the DOLAR case expects both rows whose name contains DOLAR, the EURO case
// only its rate, and LIBRA nothing.
const std::string kRatePage =
    "<html><body><table>\r\n"
    "<tr><th>Moeda</th><th>C&oacute;digo</th><th>Taxa</th></tr>\r\n"
    "<tr><td>DOLAR DOS EUA</td><td>220</td><td>5,1234</td></tr>\r\n"
    "<tr><td>EURO</td><td>978</td><td>5,9876</td></tr>\r\n"
    "<tr><td>DOLAR CANADENSE</td><td>165</td><td>3,8000</td></tr>\r\n"
    "</table></body></html>\r\n";

class TaxaCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::writeFile(site_ / "consulta.html", kRatePage);
    std::filesystem::create_directory(dir_ / "dados");
    // cookie.sys gives the taxa command the local server's base URL under URL_TAXAS, with a CRLF
    // line end.
    testsupport::writeFile(dir_ / "dados" / "cookie.sys", "URL_TAXAS=" + server_.url() + "\r\n");
  }
  testsupport::RunResult taxa(const std::string& args, const std::string& keys = "") {
    return testsupport::runBuiltProgram("taxa", dir_ / "dados", args, keys);
  }
  // site_ is declared before server_, so the folder exists when the server starts serving it.
  // Members are destroyed in reverse order, so the server stops before its folder is removed.
  testsupport::TempDir site_;
  testsupport::WebServer server_{site_.str()};
  testsupport::TempDir dir_;
};

TEST_F(TaxaCommand, WritesTheRowsOrOnlyTheRate) {
  struct Case {
    std::string args;
    std::string out;
  };
  for (const Case& c : {Case{"/?", "Taxa <Moeda> [<data>] [-s ]\n-s modo silencioso\n"},
                        Case{"DOLAR 05/03/20", " DOLAR DOS EUA, 220, 5,1234\n DOLAR CANADENSE, 165, 3,8000\n"},
                        Case{"EURO 05/03/20 -s", "5,9876\n"},
                        Case{"LIBRA 05/03/20 -s", ""}}) {
    testsupport::RunResult r = taxa(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // The two-digit year 20 from the arguments reached the server as 2020 in the query.
  EXPECT_NE(server_.requests().find("/Informacoes/Taxas/consulta.asp?data=05/03/2020\n"), std::string::npos);
}

TEST_F(TaxaCommand, AMissingPageIsAnsweredOrEndsTheRunClearly) {
  std::filesystem::remove(site_ / "consulta.html");
  // With a keystroke supplied for the alert, the run goes on after the 404 and ends with code 0
  // and no output.
  testsupport::RunResult answered = taxa("EURO 05/03/20 -s", "\\r");
  EXPECT_EQ(answered.exitCode, 0) << answered.err;
  EXPECT_EQ(answered.out, "");
  // With no one to answer the alert, the run ends with the alert's text and code 1.
  testsupport::RunResult unanswered = taxa("EURO 05/03/20 -s");
  EXPECT_EQ(unanswered.exitCode, 1);
  EXPECT_NE(unanswered.err.find("Erro 404 ! / " + server_.url("/Informacoes/Taxas/consulta.asp?data=05/03/2020")),
            std::string::npos)
      << unanswered.err;
}

}  // namespace
