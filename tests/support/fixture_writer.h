// Test fixtures written at test time by independent writers (tests/tools/make_workbook.py,
// make_ods.py: Python's spreadsheet libraries, none of our code). A Windows test cannot start
// those Linux programs and asks tests/tools/test_servers.py to run them on its file.
#pragma once

#include <string>

namespace testsupport {

// Writes `file` with tests/tools/<tool>.py, given `kind` as that tool takes it ("" for none).
// "" once the file is written, else what went wrong (the writer's own words).
std::string writeFixture(const std::string& tool, const std::string& file, const std::string& kind = "");

}  // namespace testsupport
