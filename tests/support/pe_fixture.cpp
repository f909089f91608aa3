/*
 * Makes Windows executable fixtures with the MinGW tools. versionScript fills a resource-script
 * template with the file version, product-version string and language block. buildPe writes that
 * script beside the output, compiles it with windres to a COFF object and links it with ld into
 * the image.
 */
#include "tests/support/pe_fixture.h"

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

std::string versionScript(const std::string& productVersion, const std::string& fileVersion,
                          const std::string& language) {
  return "#pragma code_page(65001)\n"
         "1 VERSIONINFO\n"
         "FILEVERSION " +
         fileVersion +
         "\n"
         "PRODUCTVERSION 5,6,7,8\n"
         "BEGIN\n"
         "  BLOCK \"StringFileInfo\"\n"
         "  BEGIN\n"
         "    BLOCK \"" +
         language +
         "\"\n"
         "    BEGIN\n"
         "      VALUE \"CompanyName\", \"Empresa Exemplo\"\n"
         "      VALUE \"ProductName\", \"Sistema Exemplo\"\n"
         "      VALUE \"ProductVersion\", \"" +
         productVersion +
         "\"\n"
         "    END\n"
         "  END\n"
         "  BLOCK \"VarFileInfo\"\n"
         "  BEGIN\n"
         "    VALUE \"Translation\", 0x416, 1200\n"
         "  END\n"
         "END\n";
}

std::string buildPe(const std::filesystem::path& out, const std::string& script) {
  const std::filesystem::path rc = out.string() + ".rc";
  const std::filesystem::path obj = out.string() + ".o";
  writeFile(rc, script);
  std::string messages;
  // messages collects the failing tool's output, which is returned with that tool's name in front;
  // the .rc and .o files stay beside out.
  if (runTool(
          {"x86_64-w64-mingw32-windres", "--preprocessor=cpp", rc.string(), "-O", "coff", "-o", obj.string()},
          &messages) != 0)
    return "windres: " + messages;
  if (runTool(
          {"x86_64-w64-mingw32-ld", "--subsystem", "console", "-e", "0", "-o", out.string(), obj.string()},
          &messages) != 0)
    return "ld: " + messages;
  return "";
}

}  // namespace testsupport
