// Test helpers of the printing tests: a data folder of their own with a screen that copies
// itself at kLook, the printer settings and page settings cleared, every table closed, an
// error handler that records, and the independent table tool (tests/tools/printer_tables.py).
// Header only; included by tests.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "lib/tables/files_test_support.h"
#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_store.h"
#include "tests/support/paths.h"

namespace lprint::testing {

using ui::testing::kLook;

// The standard output of a command (which our tests build from fixed texts).
inline std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

inline std::vector<std::string> outputLines(const std::string& command) {
  std::vector<std::string> lines;
  const std::string out = commandOutput(command);
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string tableTool(const std::string& arguments) {
  return "/usr/bin/python3 " + testsupport::sourceDir() + "/tests/tools/printer_tables.py " + arguments;
}

inline void clearPrintSettings() {
  for (const char* name :
       {"NIMP", "ARQCONF", "IMPRES", "DISPOSITIVO", "MAPEARPORTA", "NOMEREMOTO", "COMP_ON", "COMP_OFF", "OIT_POL",
        "SEX_POL", "EXP_ON", "EXP_OFF", "ENF_ON", "ENF_OFF", "SUB_ON", "SUB_OFF", "ITA_ON", "ITA_OFF", "MAX_LIN",
        "L_IMPRIME", "MSG_CONCAT", "CHKCONCAT", "DBGCONCAT", "SISIMP", "TITLEHTML", "ESTILOHTM", "EMAIL_XML",
        "HTM_IMAGEC", "HTM_ALIGN", "HTM_IMAGER", "VISUALHTML", "CMDSTART", "CMDHTM", "LOADHIGH", "CTIT_SIST",
        "c_Versao", "QUADRO0", "QUADRO1", "QUADRO2", "QUADRO3", "CCOMP", "CDESCOMP", "FiltroAnt", "CAPTURALPT1"})
    rt::variables().erase(name);
}

// A temporary working folder with a screen fed `keys`, the settings cleared before and after.
class PrintFolder : public ui::testing::DialogFolderFixture {
 public:
  explicit PrintFolder(std::string keys = "") : DialogFolderFixture(std::move(keys)) {
    ts::store().closeAll();
    clearPrintSettings();
  }
  ~PrintFolder() {
    scr::Screen& s = scr::screen();
    s.setPrinter(false);
    (void)s.setPrinterTarget("");
    s.setDevice("SCREEN");
    ts::store().closeAll();
    clearPrintSettings();
  }
  tables::testing::RecordingHandler handler;
};

}  // namespace lprint::testing

namespace lprint::testing {

// A script `name` in `folder` that writes its arguments, one a line, to <name>.args and ends
// with `exitCode`. Returns its full path.
inline std::string argumentRecorder(const std::string& folder, const std::string& name, int exitCode = 0) {
  const std::string path = folder + "/" + name;
  const std::string out = path + ".args";
  testsupport::writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + ".tmp'\nmv '" +
                                   out + ".tmp' '" + out + "'\nexit " + std::to_string(exitCode) + "\n");
  commandOutput("/bin/chmod 755 '" + path + "'");
  return path;
}

// What the recorder received, waiting a while for a program that was not waited for.
inline std::string recordedArguments(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + ".args";
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(path) ? testsupport::readFile(path) : "<not run>";
}

}  // namespace lprint::testing
