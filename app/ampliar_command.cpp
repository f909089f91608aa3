#include "app/ampliar_command.h"

#include <source_location>

#include "lib/config/program_run.h"
#include "lib/files/path_names.h"
#include "lib/tables/structure_change.h"
#include "lib/tables/table_exists.h"
#include "lib/tables/table_swap.h"
#include "platform/os/folder_walk.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/error.h"
#include "platform/runtime/number.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"
#include "platform/tablestore/table_structure.h"

namespace app {

namespace {

constexpr const char* kProductTable = "RIPROD.DBF";

void say(const std::string& line) { scr::screen().qout(line); }

void printUsage() {
  const std::string program = cfg::executablePath();
  say("Ampliar versao novembro 2016");
  say("Informe " + program + " nTamanho");
  say("Ex.");
  say(program + " 20");
}

bool askYes(const std::string& question) {
  return scr::screen().alert(question, {"Sim", "Não"_cp850.str()}) == 1;
}

// `listedFile`: the table's file as the folder search found it, handed on exactly as listed.
// `at`: the line of MAIN that asks for this table, the line a failure inside it is reported at.
void widen(const std::string& table, const char* field, int width, const std::string& listedFile = {},
           std::source_location at = std::source_location::current()) {
  rt::noteLine(static_cast<int>(at.line()));
  // The request handed to the engine for every table: the character field at `width`.
  const std::vector<tables::RequestedField> request{{ts::FieldSpec{field, 'C', width, 0}, std::nullopt}};
  tables::StructureChangeOptions options;
  options.allowWiden = true;
  options.tableFile = listedFile;
  tables::changeStructure(table, request, options);
}

// The engine's name for a product table: its path with the file name upper-cased and the
// ".DBF" extension removed (folders keep their case: on this system upper-casing a folder
// names another one).
std::string productTableName(const std::string& path) {
  return files::withoutTrailing(os::upperFileName(path), ts::kTableExtension);
}

}  // namespace

int widthFromArgument(const std::string& argument) {
  double v = rt::readLeadingNumber(argument).value;
  if (v > 1e6) return 1000000;
  if (v < -1e6) return -1000000;
  return static_cast<int>(v);
}

void ampliarMain(const std::vector<std::string>& args) {
  RT_FRAME("AMPLIAR", "MAIN");
  auto setMode = rt::variables().getIf("_SETMODE", 'L');
  (void)setMode;  // the console is always 25 x 80 here

  if (args.empty()) {
    printUsage();
    return;
  }
  // A width that is not a positive number would give a field of width 0 (or less), which no
  // table can hold: refuse it before any question or table.
  const int width = widthFromArgument(args[0]);
  if (width <= 0) {
    say("Tamanho invalido: \"" + args[0] + "\". Informe um numero maior que zero, por exemplo 20.");
    rt::setExitCode(1);
    return;
  }

  // A swap that an earlier run left half-done is put right before anything else. One that
  // cannot be put right stops the run: no table may change while TMP.SWP describes files that
  // may hold the only copy of a table.
  std::string problem;
  if (!tables::recoverInterruptedSwap(&problem)) {
    say(problem);
    say("Nenhuma tabela foi alterada. Verifique o arquivo TMP.SWP e o MANUT.LOG."_cp850.str());
    rt::setExitCode(1);
    return;
  }

  const bool riitem = askYes("Deseja verificar/alterar o RIITEM ?");
  const bool rinfes = askYes("Deseja verificar/alterar o RINFES ?");

  if (riitem) widen("RIITEM", "PRODUTO", width);
  if (rinfes) widen("RINFES", "PRODUTO", width);
  if (tables::tableExists("RIPNVE.DBF", true)) widen("RIPNVE", "PRODUTO", width);
  if (tables::tableExists("CEITEM.DBF", true)) widen("CEITEM", "PRODUTO", width);
  widen("LIITEM", "PRODUTO", width);

  say("Lendo sub-pastas de produtos... ");
  const std::vector<std::string> found = os::findFilesNamed(".", kProductTable);
  for (std::size_t i = 0; i < found.size(); ++i) {
    say("Processando... " + std::to_string(i + 1) + " / " + std::to_string(found.size()) + " " + found[i]);
    say("");
    widen(productTableName(found[i]), "CODIGO", width, found[i]);
  }
}

}  // namespace app
