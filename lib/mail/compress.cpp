// _COMPACTA on the platform's ZIP writer.
#include "lib/mail/compress.h"

#include <cstdio>
#include <span>

#include "lib/errors/dos_messages.h"
#include "lib/mail/file_list.h"
#include "lib/files/folders.h"
#include "lib/files/maintenance_log.h"
#include "lib/files/path_names.h"
#include "lib/files/temp_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/os/zip_writer.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace mail {

namespace {

// The second progress bar, for the bytes of the current file, goes on this row.
constexpr int kFileBarRow = 15;
constexpr std::size_t kFileBarTitle = 20;  // the last characters of the file's name
// The retry question closes by itself after this many seconds.
constexpr double kDeleteRetrySeconds = 5;

// Pads the code to two digits, so 2 becomes "02" in "Erro 02".
std::string twoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// The output folder exists, or the user had it created.
bool outputFolderReady(const std::string& folder) {
  if (files::folderExists(folder)) return true;
  const std::string question = "Atenção !A pasta \""_cp850.str() + folder + "\" indicada para gerar o ;" +
                               "arquivo compactado não existe.;Deseja cria-la agora?"_cp850.str();
  // Only button 1, "Sim", goes on, and any other answer leaves with false.
  if (ui::alertBox(rt::Value(question), {"Sim", "Não"_cp850.str()}) != 1) return false;
  // The folder is checked again after creating it, so a create that reports success but leaves no
  // folder still fails.
  return files::createFolder(folder) && files::folderExists(folder);
}

std::string archiveName(const CompressRequest& request, const std::string& folder) {
  if (request.name.empty()) return files::osTempFile(folder, kArchiveExtension);
  const std::string named = request.name + "." + std::string(kArchiveExtension);
  // A name that already has a folder part is used as it is; otherwise it goes under the folder, so
  // name "X" and folder "." give joinPath(".", "X.zip").
  return os::fileNameStart(named) > 0 ? named : files::joinPath(folder, named);
}

// An archive already under the name is deleted first; while that fails the user may retry
// (the default, also when the question closes by itself) or go on without deleting.
void deleteOldArchive(const std::string& archive) {
  const std::string host = os::findCase(archive);
  if (!os::exists(host)) return;
  for (;;) {
    const rt::Status s = os::remove(host);
    if (s) return;
    ui::AlertRequest ask;
    ask.buttons = {"Repetir", "Cancelar"};
    ask.timeoutSeconds = kDeleteRetrySeconds;
    const std::string text = "Erro " + twoDigits(s.osCode()) + ";Não foi possível apagar o arquivo;"_cp850.str() +
                             archive + ";" + "O arquivo pode estar em uso";
    // Button 2, "Cancelar", goes on without deleting; "Repetir" or a timeout loops and tries the
    // remove again.
    if (ui::alertBox(rt::Value(text), ask) == 2) return;
  }
}

// The per-file lines of COMPACTA.LOG, written a few kilobytes at a time: each log write is
// synced to disk, and one write per file would make 10 000 files take minutes.
class FileLines {
 public:
  // Running flush in the destructor writes any lines still pending on every way out of the scope.
  ~FileLines() { flush(); }
  void add(const std::string& line) {
    // Lines are joined with CR LF, so each flush writes several lines in one log entry.
    if (!pending_.empty()) pending_ += "\r\n";
    pending_ += line;
    if (pending_.size() >= kFlushBytes) flush();
  }
  void flush() {
    if (pending_.empty()) return;
    files::writeLog(std::string(kCompressionLog), rt::Value(pending_), false);
    pending_.clear();
  }

 private:
  static constexpr std::size_t kFlushBytes = 4096;
  std::string pending_;
};

std::string lastCharacters(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

}  // namespace

// The date as year, month and day, e.g. 2026-03-05 gives "20260305".
std::string datePassword(rt::Date day) { return day.toDtos(); }

std::string defaultOutputFolder() {
  // A TEMP that is only blanks counts as not set.
  if (auto temp = os::environment("TEMP"); temp && !rt::alltrim(*temp).empty()) return rt::alltrim(*temp);
  return os::tempFolder();
}

std::string compressFiles(const CompressRequest& request) {
  RT_FRAME("HBCFGCRV", "_COMPACTA");
  const rt::Value screen = ui::saveWholeScreen();
  std::optional<ui::BoxToken> box;
  if (!request.quiet) box = ui::openMessageBox(rt::Value("Verificando arquivos, aguarde..."));
  // Every return goes through here, so the box is closed and the screen put back on every path.
  auto finish = [&](std::string result) {
    if (box) ui::closeMessageBox(*box);
    ui::restoreWholeScreen(screen);
    return result;
  };

  const std::string folder = request.folder.empty() ? defaultOutputFolder() : request.folder;
  // A refused or failed folder returns before anything is logged or deleted.
  if (!outputFolderReady(folder)) return finish("");
  const std::string archive = archiveName(request, folder);
  if (archive.empty()) return finish("");
  if (!request.quiet) ui::messageLine("Compactando...");
  // The old archive is removed before packing, so if packing fails nothing is left under that
  // name.
  deleteOldArchive(archive);

  files::writeLog(std::string(kCompressionLog), rt::Value("Executado compactacao"));
  // The folder current before packing is made current again right after writeZip.
  const std::string startFolder = files::currentFolder();
  const std::size_t count = request.files.size();
  os::ZipRequest zip;
  zip.archive = os::newFilePath(archive);
  zip.password = request.password;
  zip.level = 9;
  // zip.files keeps the same order as request.files, so one index means the same file in both
  // lists; the error mapping below relies on this.
  for (const std::string& f : request.files) zip.files.push_back(os::findCase(f));
  std::size_t logged = 0;
  FileLines lines;
  zip.progress = [&](std::size_t index, std::uint64_t done, std::uint64_t size) {
    // Progress arrives many times per file, and logged holds the next index still to log, so each
    // file gets one line: index 0 reported twice gives "1/2 A.TXT" once.
    if (index >= logged) {
      logged = index + 1;
      lines.add(std::to_string(index + 1) + "/" + std::to_string(count) + " " + request.files[index]);
    }
    // Quiet runs still log each file but draw no bars.
    if (request.quiet) return;
    ui::ProgressRequest files;
    files.current = static_cast<long long>(index + 1);
    files.total = static_cast<long long>(count);
    files.message = "Compactando";
    ui::progressBar(files);
    ui::ProgressRequest bytes;
    bytes.current = static_cast<long long>(done);
    bytes.total = static_cast<long long>(size);
    // The bar's title is the last 20 characters of the caller's name, so a long path still shows
    // its end.
    bytes.message = lastCharacters(request.files[index], kFileBarTitle);
    bytes.row = kFileBarRow;
    ui::progressBar(bytes);
  };
  std::string failedPath;
  const rt::Status written = os::writeZip(zip, &failedPath);
  // The pending file lines are flushed before any error line, so the log keeps its order.
  lines.flush();
  files::changeFolder(startFolder);

  if (!written) {
    // Which file stopped the packing, and why, for the user and for whoever reads the log.
    std::string shown = failedPath;
    // The failed disk path is mapped back to the name the caller wrote, e.g. FALTA.TXT.
    for (std::size_t i = 0; i < zip.files.size(); ++i)
      if (zip.files[i] == failedPath) shown = request.files[i];
    // When the archive itself failed, it is named as requested, not by its disk path.
    if (shown == zip.archive) shown = archive;
    const std::string reason = err::dosMessage(written.osCode());
    files::writeLog(std::string(kCompressionLog),
                     rt::Value("Erro " + twoDigits(written.osCode()) + " em " + shown + ": " + reason), false);
    if (!request.quiet)
      ui::alertBox(rt::Value("Erro " + twoDigits(written.osCode()) + " ao compactar;" + shown + ";" + reason),
                   std::vector<std::string>{"Ok"});
    return finish("");
  }
  // The requested archive name is returned, and only if the archive file exists after writing.
  return finish(os::exists(zip.archive) ? archive : "");
}

namespace {

std::vector<std::string> textsOf(const rt::Value& v) {
  std::vector<std::string> out;
  if (v.isText()) {
    // A single text gives a one-item list when it is not blank.
    if (!rt::alltrim(v.text()).empty()) out.push_back(rt::alltrim(v.text()));
  } else if (v.isArray()) {
    for (const rt::Value& e : v.arr())
      if (e.isText() && !rt::alltrim(e.text()).empty()) out.push_back(rt::alltrim(e.text()));
  }
  return out;
}

// The arguments in order are files, name, folder, password and quiet; name and folder are trimmed,
// the password is not.
rt::Value compactaRoutine(std::span<rt::Value> args) {
  CompressRequest r;
  r.files = textsOf(rt::arg(args, 0));
  r.name = rt::alltrim(rt::arg(args, 1).textOr(""));
  r.folder = rt::alltrim(rt::arg(args, 2).textOr(""));
  r.password = rt::arg(args, 3).textOr("");
  r.quiet = rt::arg(args, 4).logicalOr(false);
  return rt::Value(compressFiles(r));
}

const rt::RoutineRegistration kRoutines{{"_COMPACTA", compactaRoutine}};

}  // namespace

}  // namespace mail
