// The path and name rules: Windows-form input on the host, case-insensitive look-up, and the
// upper-casing that leaves folders alone.
#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace {

// Each case pairs an input with its expected host form. Backslashes become slashes, and a drive
// letter with its colon is dropped, so "C:RIITEM.DBF" becomes a relative name. A UNC path keeps
// its two leading separators, while host paths and the empty string come back unchanged.
TEST(Paths, HostFormOfWindowsAndHostPaths) {
  struct Case {
    const char* in;
    const char* host;
  };
  const Case cases[] = {
      {"C:\\DADOS\\RIITEM.DBF", "/DADOS/RIITEM.DBF"},
      {"C:RIITEM.DBF", "RIITEM.DBF"},
      {"SUB\\RIPROD", "SUB/RIPROD"},
      {"\\\\SERVIDOR\\DADOS\\X.DBF", "//SERVIDOR/DADOS/X.DBF"},
      {"/tmp/Dados/riitem.dbf", "/tmp/Dados/riitem.dbf"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(os::hostPath(c.in), c.host) << c.in;
}

// A UNC prefix is the server and share without the next separator: "\\SRV\SHARE" is 2+3+1+5 = 11
// characters. The name starts after the last separator or drive colon: "C:\DADOS\" is 9
// characters. A path with no separator reports kSeparator.
TEST(Paths, PrefixSeparatorAndNameStart) {
  EXPECT_EQ(os::drivePrefixLength("C:\\DADOS"), 2u);
  EXPECT_EQ(os::drivePrefixLength("\\\\SRV\\SHARE\\X"), 11u);
  EXPECT_EQ(os::drivePrefixLength("/tmp/x"), 0u);
  EXPECT_EQ(os::separatorOf("C:\\DADOS"), '\\');
  EXPECT_EQ(os::separatorOf("/tmp/dados"), '/');
  EXPECT_EQ(os::separatorOf("DADOS"), os::kSeparator);
  EXPECT_EQ(os::fileNameStart("C:\\DADOS\\RIITEM.DBF"), 9u);
  EXPECT_EQ(os::fileNameStart("A:X.Y"), 2u);
  EXPECT_EQ(os::fileNameStart("RIITEM"), 0u);
}

// Besides the three parts, every case must rebuild its path from folder plus fileName(), and
// hasExtension must agree with a non-empty extension. The extension is taken only from the last
// dot of the name part. So "ARQ.TAR.GZ" keeps "ARQ.TAR" as its name, and ".NTX" is all extension.
TEST(Paths, SplitsFolderNameAndExtensionWhateverTheSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"C:\\DADOS\\RIITEM.DBF", "C:\\DADOS\\", "RIITEM", ".DBF"},
      {"/tmp/dados/riitem.dbf", "/tmp/dados/", "riitem", ".dbf"},
      {"SUB\\Mixed/RIPROD.DBF", "SUB\\Mixed/", "RIPROD", ".DBF"},
      {"C:RIITEM.DBF", "C:", "RIITEM", ".DBF"},
      {"MEM:TEMP.NTX", "MEM:", "TEMP", ".NTX"},
      {"\\\\SRV\\DADOS\\X", "\\\\SRV\\DADOS\\", "X", ""},
      {"RIITEM", "", "RIITEM", ""},
      {"ARQ.TAR.GZ", "", "ARQ.TAR", ".GZ"},
      {"PASTA.V2\\ARQ", "PASTA.V2\\", "ARQ", ""},  // a dot in a folder is no extension
      {"SUB/", "SUB/", "", ""},
      {".NTX", "", "", ".NTX"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const os::PathParts p = os::splitPath(c.path);
    EXPECT_EQ(p.folder, c.folder) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
    // The folder keeps its trailing separator or colon, so plain concatenation gives back the
    // input.
    EXPECT_EQ(std::string(p.folder) + p.fileName(), c.path) << c.path;
    EXPECT_EQ(os::hasExtension(c.path), *c.extension != '\0') << c.path;
  }
  EXPECT_EQ(os::splitPath("C:\\DADOS\\RIITEM.DBF").withoutExtension(), "C:\\DADOS\\RIITEM");
}

// A separator is added only when the folder lacks a trailing one, and a leading separator of the
// name is dropped. A bare drive gets a backslash, a folder holding no separator gets kSeparator,
// and an empty folder leaves the name alone.
TEST(Paths, JoinsANameToAFolderWithTheFoldersSeparator) {
  struct Case {
    const char* folder;
    const char* name;
    // A std::string rather than a literal, so that one case can be built from kSeparator.
    std::string joined;
  };
  const Case cases[] = {
      {"/tmp/dados", "X.DBF", "/tmp/dados/X.DBF"},
      {"/tmp/dados/", "X.DBF", "/tmp/dados/X.DBF"},
      {"C:\\DADOS", "X.DBF", "C:\\DADOS\\X.DBF"},
      {"C:\\DADOS\\", "\\X.DBF", "C:\\DADOS\\X.DBF"},
      {"C:", "X.DBF", "C:\\X.DBF"},
      {"DADOS", "X.DBF", std::string("DADOS") + os::kSeparator + "X.DBF"},
      {"", "X.DBF", "X.DBF"},
  };
  for (const Case& c : cases) EXPECT_EQ(os::joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

// Characters after the last separator change; "Dados" keeps its case.
TEST(Paths, UpperCasesOnlyTheFileName) {
  EXPECT_EQ(os::upperFileName("/tmp/Dados/riitem.dbf"), "/tmp/Dados/RIITEM.DBF");
  EXPECT_EQ(os::upperFileName("sub\\riprod.dbf"), "sub\\RIPROD.DBF");
  EXPECT_EQ(os::upperFileName("riitem"), "RIITEM");
}

// The tree holds a mixed-case folder and two names that differ only in case, so each look-up rule
// runs against actual directory entries.
TEST(Paths, FindsNamesWhateverTheirCase) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "Sub");
  testsupport::writeFile(dir / "Sub" / "riitem.dbf", "x");
  testsupport::writeFile(dir / "RIPROD.DBF", "x");
  testsupport::writeFile(dir / "Both.dbf", "1");
  testsupport::writeFile(dir / "BOTH.DBF", "2");
  const std::string d = dir.str();
  // Folder and name are matched separately, and backslash input resolves to the same file.
  EXPECT_EQ(os::findCase(d + "/SUB/RIITEM.DBF"), d + "/Sub/riitem.dbf");
  EXPECT_EQ(os::findCase(d + "\\sub\\RIITEM.dbf"), d + "/Sub/riitem.dbf");
  EXPECT_EQ(os::findCase(d + "/riprod.dbf"), d + "/RIPROD.DBF");
  // Several names differing in case: the exact one, else the upper-case one.
  EXPECT_EQ(os::findCase(d + "/Both.dbf"), d + "/Both.dbf");
  // "both.dbf" matches neither name exactly, so the all-upper-case "BOTH.DBF" is chosen over
  // "Both.dbf".
  EXPECT_EQ(os::findCase(d + "/both.dbf"), d + "/BOTH.DBF");
  // Nothing matches: the host form of the name as given.
  EXPECT_EQ(os::findCase(d + "\\NOVO.DBF"), d + "/NOVO.DBF");
  // A name to create: the folder as it exists, the name as written.
  EXPECT_EQ(os::newFilePath(d + "\\SUB\\Novo.DBF"), d + "/Sub/Novo.DBF");
  EXPECT_EQ(os::newFilePath("/Novo.DBF"), "/Novo.DBF");
  // From here relative inputs resolve against the temporary folder, and the answers stay relative.
  testsupport::ScopedChdir cd(dir.path());
  EXPECT_EQ(os::findCase("sub\\RIITEM.DBF"), "Sub/riitem.dbf");
  EXPECT_EQ(os::newFilePath("SUB\\x.dbf"), "Sub/x.dbf");
  // A bare name has no folder to match and keeps its case.
  EXPECT_EQ(os::newFilePath("x.dbf"), "x.dbf");
}

}  // namespace
