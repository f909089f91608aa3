// The command line a Windows program is handed for an argument vector, on every host (the
// Windows build checks the same lines against a real program's C runtime in
// process_win32_test.cpp).
#include <gtest/gtest.h>

#include "platform/os/process.h"

namespace os {
namespace {

TEST(WindowsCommandLine, QuotesOnlyWhatTheRuntimeWouldSplitOrStrip) {
  struct Case {
    ArgumentList argv;
    std::string line;
  };
  const Case cases[] = {
      {{"prog.exe", "plain"}, "prog.exe plain"},
      {{"C:\\Program Files\\x.exe", "a b"}, "\"C:\\Program Files\\x.exe\" \"a b\""},
      {{"p", ""}, "p \"\""},
      {{"p", "say \"hi\""}, "p \"say \\\"hi\\\"\""},
      {{"p", "C:\\pasta\\"}, "p C:\\pasta\\"},                  // no quote follows: backslashes as they are
      {{"p", "C:\\com espaco\\"}, "p \"C:\\com espaco\\\\\""},  // doubled before the closing quote
      {{"p", "a\\\"b"}, "p \"a\\\\\\\"b\""},                    // a backslash before a quote
      {{"p", "%PATH%&del|y<z>"}, "p %PATH%&del|y<z>"},  // nothing of cmd.exe's: no interpreter reads it
      {{"p", "tab\there"}, "p \"tab\there\""},
  };
  for (const Case& c : cases) EXPECT_EQ(windowsCommandLine(c.argv), c.line) << c.line;
}

}  // namespace
}  // namespace os
