#include "lib/tables/table_pack.h"

#include <string>

#include "lib/files/maintenance_log.h"
#include "lib/tables/table_open.h"
#include "lib/tables/table_swap.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/tablestore/pack_copy.h"
#include "platform/tablestore/storage.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

constexpr const char* kLog = "MANUT.LOG";
constexpr const char* kPackedAlias = "_PACKED";

OpenOptions reopenOptions(const std::string& alias) {
  OpenOptions o;
  o.mode = kOpenExclusive;
  o.alias = alias;
  return o;
}

void log(const std::string& line, bool header = false) { files::writeLog(kLog, rt::Value(line), header); }

std::string withoutExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return dot != std::string::npos && dot > os::fileNameStart(path) ? path.substr(0, dot) : path;
}

std::function<void(char)>& observer() {
  static std::function<void(char)> o;
  return o;
}
void notify(char point) {
  if (observer()) observer()(point);
}

void removeCopy(const std::string& name) {
  os::remove(name + ".DBF");
  os::remove(name + ".DBT");
}

}  // namespace

int packTableBeside(int area) {
  RT_FRAME("PACKTABLE", "PACKTABLEBESIDE");
  ts::TableStore& store = ts::store();
  ts::WorkArea* w = store.area(area);
  if (!w) return 0;
  if (ts::isMemPath(w->fullPath())) return w->pack() ? area : 0;
  const std::string tableFile = w->fullPath();
  const std::string alias = w->alias();
  const std::uint64_t total = w->recCount();
  if (w->encrypted()) {
    // Encrypted records are keyed by their record numbers: moved, they could not be read.
    log("Compactação do "_cp850.str() + tableFile + " não feita: tabela criptografada"_cp850.str(), true);
    return area;
  }

  std::optional<std::uint64_t> deleted = ts::countDeleted(*w);
  if (!deleted) return area;
  if (*deleted == 0) return area;

  log("Compactação do "_cp850.str() + tableFile + ": " + std::to_string(*deleted) + " de " + std::to_string(total) +
          " registro(s) excluído(s)"_cp850.str(),
      true);
  // The copy's name is claimed before its file is written, so that no other run takes it for
  // what a dead run left behind; the claim lasts until the swap is done.
  RebuildClaim claim;
  if (!claim.take()) {
    log("Erro ao criar a cópia compactada de "_cp850.str() + tableFile);
    return area;
  }
  const std::string newName = claim.name();
  std::optional<ts::PackCopyResult> copy =
      ts::writePackedCopy(*w, newName, [](std::uint64_t, std::uint64_t) { notify('p'); });
  if (!copy || copy->kept + copy->removed != total) {
    log("Tamanho incompativel " + newName + " x " + tableFile);
    removeCopy(newName);
    return area;
  }
  notify('w');

  // The table stays open exclusively through the swap, and so does the packed copy: a
  // workstation that opened the table between the copy and the renames would write into the
  // file about to be set aside, and one that opened the packed table under the name before its
  // memo file is there would find it incomplete. (The files are renamed while open.)
  ts::OpenRequest packed;
  packed.path = newName;
  packed.alias = kPackedAlias;
  packed.mode = ts::OpenMode::Exclusive;
  const bool packedOpen = store.open(packed);
  auto closeBoth = [&] {
    if (packedOpen) store.close(store.areaOf(kPackedAlias));
    store.close(area);
  };
  if (!packedOpen) {
    closeBoth();
    log("Tamanho incompativel " + newName + " x " + tableFile);
    removeCopy(newName);
    return openTable(tableFile, reopenOptions(alias));
  }
  SwapFiles files;
  files.tableFile = tableFile;
  files.fullName = tableFile;  // the packed table keeps the name exactly as it was
  files.memoFile = os::findIgnoringCase(withoutExtension(tableFile) + ".DBT");
  files.memoName = files.memoFile.empty() ? withoutExtension(tableFile) + ".DBT" : files.memoFile;
  files.newName = newName;
  files.newHasMemo = copy->wroteMemo;
  const bool swapped = swapTableFiles(files);
  closeBoth();
  if (swapped) {
    log("Concluido as " + rt::timeText());
  } else if (!interruptedSwapPending()) {
    removeCopy(newName);  // the swap was undone: the table is as before, the copy is not needed
  }

  return openTable(tableFile, reopenOptions(alias));
}

void observePack(std::function<void(char)> o) { observer() = std::move(o); }

}  // namespace tables
