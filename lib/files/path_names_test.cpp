// NOMEARQ, NOMEDIR, DIRFILE, _TRUENAME, NOMEARQUIVOVALIDO, EXISTETABELA / EXISTEINDICE and the
// file facts, with Windows-form inputs.
#include "lib/files/path_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/files/file_info.h"
#include "lib/files/folders.h"
#include "lib/tables/table_exists.h"
#include "platform/os/file_facts.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "tests/support/temp_dir.h"

namespace {

using files::fileNamePart;
using files::joinPath;

// The last case gives "" because everything up to the last separator is removed. The "MEM:" case
// loses its prefix through the ":" rule.
TEST(PathNames, FileNamePart) {
  struct Case {
    const char* path;
    bool keepExtension;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\DADOS\\RIITEM.DBF", true, "RIITEM.DBF"},
      {"C:\\DADOS\\RIITEM.DBF", false, "RIITEM"},
      {"A:X.Y.Z", false, "X"},
      {"  /tmp/dados/riitem.dbf  ", true, "riitem.dbf"},
      {"MEM:TM123", true, "TM123"},
      {"RIITEM", true, "RIITEM"},
      {"C:\\DADOS\\", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fileNamePart(c.path, c.keepExtension), c.name) << c.path;
}

TEST(PathNames, JoinPath) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // The cases cover both separator kinds, a doubled separator at the joint, an empty side and
  // blanks that are trimmed around both parts.
  const Case cases[] = {
      {"C:\\DADOS\\", "\\RIITEM.DBF", "C:\\DADOS\\RIITEM.DBF"},
      {"C:\\DADOS", "RIITEM.DBF", "C:\\DADOS\\RIITEM.DBF"},
      {"", "RIITEM.DBF", "RIITEM.DBF"},
      {"C:\\DADOS", "", "C:\\DADOS\\"},
      {"/tmp/dados", "RIITEM.DBF", "/tmp/dados/RIITEM.DBF"},
      {"/tmp/dados/", "/RIITEM.DBF", "/tmp/dados/RIITEM.DBF"},
      {" /tmp ", " X ", "/tmp/X"},
  };
  for (const Case& c : cases) EXPECT_EQ(joinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(PathNames, ValidFileName) {
  EXPECT_EQ(files::validFileName("a\"b.c/d\\e*f>g<h|i:j,k&l m"), "abcdefghijklm");
  EXPECT_EQ(files::validFileName("RELATORIO"), "RELATORIO");
}

// The file on disk is "riitem.dbf", but the name asked for is "Dados\RIITEM.DBF". trueName must
// translate the backslash and find the file regardless of case, and it returns the spelling on
// disk. canonical() makes the expected prefix the same resolved path that trueName returns.
TEST(PathNames, TrueNameAndFolderPart) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "Dados");
  std::filesystem::create_directory(dir / "Dados" / "RIITEM");
  std::filesystem::create_directory(dir / "com blank");
  testsupport::writeFile(dir / "Dados" / "riitem.dbf", "x");
  testsupport::ScopedChdir cd(dir.path());
  const std::string d = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(files::trueName("Dados\\RIITEM.DBF"), d + "/Dados/riitem.dbf");
  EXPECT_EQ(files::trueName(""), "");
  // The folder part has no trailing separator, and no quotes here because the path has no blank.
  EXPECT_EQ(files::folderPart("Dados\\RIITEM.DBF"), d + "/Dados");
  // A folder named like the file keeps its name.
  EXPECT_EQ(files::folderPart("Dados/RIITEM/RIITEM"), d + "/Dados/RIITEM");
  EXPECT_EQ(files::folderPart("com blank/X.DBF"), "\"" + d + "/com blank\"");
  EXPECT_EQ(files::folderPart("com blank/X.DBF", false), d + "/com blank");
  // The host root is a single character, so it keeps its separator.
  EXPECT_EQ(files::folderPart("/X.DBF"), "/");
}

TEST(PathNames, RoutinesByName) {
  EXPECT_EQ(rt::registry().call("NOMEARQ", {rt::Value("C:\\DADOS\\RIITEM.DBF"), rt::Value(false)}).text(), "RIITEM");
  EXPECT_EQ(rt::registry().call("DIRFILE", {rt::Value("C:\\DADOS\\"), rt::Value("\\RIITEM.DBF")}).text(),
            "C:\\DADOS\\RIITEM.DBF");
  EXPECT_EQ(rt::registry().call("NOMEARQUIVOVALIDO", {rt::Value("A.B C")}).text(), "ABC");
}

// RIITEM.DBF and riprod.dbf lie in the current folder, and LIITEM.DBF lies only in the folder set
// as the search path. CEITEM.NTX is the only index file.
TEST(TableExists, ByFileTestAndByListing) {
  testsupport::TempDir dir;
  testsupport::TempDir elsewhere;
  testsupport::writeFile(dir / "RIITEM.DBF", "");
  testsupport::writeFile(dir / "riprod.dbf", "");
  testsupport::writeFile(dir / "CEITEM.NTX", "");
  testsupport::writeFile(elsewhere / "LIITEM.DBF", "");
  testsupport::ScopedChdir cd(dir.path());
  rt::ScopedSetting path(rt::SetId::Path, rt::Value(elsewhere.str()));
  struct Case {
    const char* name;
    bool byListing;
    bool exists;
  };
  // Mixed-case names match in both modes. LIITEM is found by the file test, which follows the
  // search path, but not by the listing, which sees only the current folder.
  const Case tablesCases[] = {
      {"RIITEM.dbf", false, true}, {"RIITEM", true, true},   {"riprod", false, true},
      {"RIPROD.DBF", true, true},  {"NADA", false, false},   {"NADA", true, false},
      // Found along the search path only by the file test.
      {"LIITEM", false, true},     {"LIITEM", true, false},
  };
  for (const Case& c : tablesCases)
    EXPECT_EQ(tables::tableExists(c.name, c.byListing), c.exists) << c.name << " byListing=" << c.byListing;
  EXPECT_TRUE(tables::indexExists("ceitem.ntx", true));
  EXPECT_TRUE(tables::indexExists("CEITEM"));
  // RIITEM exists only as a table file, so it is not reported as an index.
  EXPECT_FALSE(tables::indexExists("RIITEM"));
}

TEST(FileInfo, SizesAttributesAndExistence) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "VAZIO.TXT", "");
  testsupport::writeFile(dir / "dados.txt", "12345");
  testsupport::writeFile(dir / ".OCULTO", "123");
  testsupport::writeFile(dir / "SO.TXT", "1");
  ASSERT_TRUE(os::setReadOnly((dir / "SO.TXT").string(), true).isOk());
  testsupport::ScopedChdir cd(dir.path());
  struct Case {
    const char* file;
    long long listedSize;
    long long size;
    bool readOnly;
  };
  // The listed size and the tested size differ in two cases. For a missing file they are 0 and -1.
  // For ".OCULTO", whose name starts with a dot, the listing gives 0 while the direct size is 3.
  // "so.txt" and "DADOS.TXT" are found regardless of case.
  const Case cases[] = {
      {"VAZIO.TXT", 0, 0, false}, {"DADOS.TXT", 5, 5, false}, {"FALTA.TXT", 0, -1, false},
      {".OCULTO", 0, 3, false},   {"so.txt", 1, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::listedFileSize(c.file), c.listedSize) << c.file;
    EXPECT_EQ(files::fileSize(c.file), c.size) << c.file;
    EXPECT_EQ(files::fileReadOnly(c.file), c.readOnly) << c.file;
  }
  EXPECT_TRUE(files::fileExists("", "", true));  // empty name: true, no message
  // The extension is accepted with or without its dot. A name that already carries that extension
  // is not given it twice.
  EXPECT_TRUE(files::fileExists("dados", ".txt", false));
  EXPECT_TRUE(files::fileExists("dados.TXT", "txt", false));
  EXPECT_FALSE(files::fileExists("FALTA.TXT", "", false));
  // Mode 2 is never less than mode 1, and an unknown mode such as 7 gives -1.
  EXPECT_GT(files::diskSpace("", 1), 0);
  EXPECT_GE(files::diskSpace("", 2), files::diskSpace("", 1));
  EXPECT_EQ(files::diskSpace("", 7), -1);
}

TEST(Folders, CreateChangeAndCurrent) {
  testsupport::TempDir dir;
  testsupport::ScopedChdir cd(dir.path());
  const std::string d = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(files::currentFolder(), d);
  EXPECT_TRUE(files::createFolder(""));
  // Only the first level exists: NOVA and then SUB are made.
  std::filesystem::create_directory(dir / "DADOS");
  // createFolder makes every missing level in turn and accepts backslashes in an absolute host
  // path.
  EXPECT_TRUE(files::createFolder(d + "\\DADOS\\NOVA\\SUB"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "DADOS" / "NOVA" / "SUB"));
  // A trailing separator adds no empty level.
  EXPECT_TRUE(files::createFolder("REL\\2026\\"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "REL" / "2026"));
  EXPECT_TRUE(files::folderExists("dados\\nova"));
  EXPECT_FALSE(files::folderExists("FALTA"));
  testsupport::writeFile(dir / "ARQ", "x");
  EXPECT_FALSE(files::createFolder("ARQ\\SUB"));  // a file stands where a level should be
  // changeFolder returns the folder that was current before the change, as the second call shows.
  EXPECT_EQ(files::changeFolder("DADOS\\NOVA"), d);
  EXPECT_EQ(files::currentFolder(), d + "/DADOS/NOVA");
  EXPECT_EQ(files::changeFolder(d), d + "/DADOS/NOVA");
}

}  // namespace
