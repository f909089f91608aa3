#include "lib/web/web_download.h"

#include <algorithm>

#include "lib/errors/error_log.h"
#include "lib/files/maintenance_log.h"
#include "lib/files/path_names.h"
#include "lib/files/temp_names.h"
#include "lib/ui/message_box.h"
#include "platform/os/file_facts.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/os/system_info.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/date.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/screen.h"

namespace web {
namespace {

constexpr int kConnectTries = 5;

// The transfer settings every request shares; _WEBTIMEOUT (seconds) replaces both limits.
os::http::Request baseRequest(std::string_view address) {
  os::http::Request request;
  request.url = std::string(address);
  if (auto limit = rt::variables().getIf("_WEBTIMEOUT", 'N')) {
    const long seconds = std::max(1L, static_cast<long>(limit->asInt()));
    request.connectSeconds = seconds;
    request.stallSeconds = seconds;
  }
  return request;
}

// A short file name: 1 to 8 characters, a dot, at most 3 characters, none of them a blank or a
// character file names cannot hold (so the name never leaves the folder it is written in).
bool isShortFileName(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 8 || name.size() - dot - 1 > 3) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (i == dot) continue;
    if (c <= ' ' || c == 0x7F || std::string_view("\"*+,./:;<=>?[\\]|").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string tempFolderName() {
  auto temp = os::environment("TEMP");
  return temp && !temp->empty() ? *temp : os::tempFolder();
}

// Where a file named by the caller is written: an existing file as the folder holds it (any
// letter case), else a new one under the name as written.
std::string placeFor(const std::string& name) {
  const std::string found = os::findCase(name);
  return os::exists(found) ? found : os::newFilePath(name);
}

// The download under way, for DOWN_PROGRESS.
struct ActiveDownload {
  std::string title;
  long long total = 0;
  double startSeconds = 0;
};
std::optional<ActiveDownload>& activeDownload() {
  static std::optional<ActiveDownload> active;
  return active;
}

rt::Value webResult(long status, std::string statusText, rt::Value body) {
  rt::Value result = rt::Value::hash();
  result.hsh().set(rt::Value("nStatus"), rt::Value(status));
  result.hsh().set(rt::Value("cStatus"), rt::Value(std::move(statusText)));
  result.hsh().set(rt::Value("xResposta"), std::move(body));
  return result;
}

// "------Rotinas-------" then one line per active routine from `first` outwards:
// "MODULE->ROUTINE(line)", the module left out when it already holds the routine's name.
std::string activeRoutinesText(std::size_t first) {
  std::string text = rt::padCentre("Rotinas", 20, '-');
  const std::vector<rt::FrameInfo> frames = rt::callStack();
  for (std::size_t i = first; i < frames.size(); ++i) {
    const std::string module = os::splitPath(frames[i].module ? frames[i].module : "").withoutExtension();
    const std::string routine = frames[i].routine ? frames[i].routine : "";
    std::string line = module.find(routine) != std::string::npos ? "" : module + "->";
    text += "\r\n" + line + routine + "(" + std::to_string(frames[i].line) + ")";
  }
  return text;
}

}  // namespace

bool downloadProgress(long long received) {
  RT_FRAME("HBTAXA", "DOWN_PROGRESS");
  const auto& active = activeDownload();
  ui::ProgressRequest bar;
  bar.current = received;
  bar.total = active ? active->total : 0;
  bar.message = active ? active->title : std::string();
  if (active) bar.startSeconds = active->startSeconds;
  bar.cancellable = false;
  ui::progressBar(bar);
  return true;
}

bool download(std::string_view address, std::string& target, bool showFailures) {
  RT_FRAME("HBTAXA", "DOWNLOAD");
  if (target.empty()) {
    // The last "/"-separated part of the address as written: for a page with a query
    // ("consulta.asp?data=05/03/2020") that is no file name, so a temporary name is used.
    const std::string_view last = address.substr(address.rfind('/') == std::string_view::npos ? 0 : address.rfind('/') + 1);
    target = isShortFileName(last) ? std::string(last) : files::tempName("TM", tempFolderName()) + ".tmp";
  }

  os::http::Request request = baseRequest(address);
  activeDownload() = ActiveDownload{target, 0, rt::secondsSinceMidnight()};
  request.progress = [](std::uint64_t received, std::uint64_t total) {
    activeDownload()->total = static_cast<long long>(total);
    return downloadProgress(static_cast<long long>(received));
  };
  const std::string path = placeFor(target);
  os::http::Reply reply;
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    reply = os::http::getToFile(request, path);
    if (!os::http::isConnectionFailure(reply.errorCode)) break;
  }
  activeDownload().reset();

  // A target that could not be written is a failed download (its reason in the notes), not a
  // success with nothing on disk.
  const bool ok = reply.saved;
  std::string notes;
  if (reply.completed && reply.status != 200) notes = ";" + reply.statusText;
  if (!ok && showFailures) {
    notes += ";" + std::to_string(reply.errorCode) + ";" + reply.errorText;
    if (reply.status == 404) notes = std::string(address) + ";Não está disponível.;"_cp850.str() + notes;
    scr::screen().alert("Erro " + std::to_string(reply.status) + " !;" + notes);
  }
  return ok;
}

namespace {

// The status of a service call as GETINFOWEB reports it (999 when sending failed, the failure
// then in the error log), with its alert when asked and the status is not 200. The web result
// when `result` is given.
long serviceStatus(std::string_view address, os::http::Reply& reply, bool alertOnFailure, rt::Value* result = nullptr) {
  long status;
  std::string statusText;
  if (reply.completed) {
    status = reply.status;
    statusText = reply.statusText;
    if (result) *result = webResult(status, statusText, rt::Value(std::move(reply.body)));
  } else {
    rt::ErrorRecord record = rt::ErrorRecord::make(rt::ErrorCode::Open, "HTTP", reply.errorCode, address);
    record.description = reply.errorText;
    err::writeErrorLog(record);
    status = 999;
    statusText = "Erro ao executar metodo Send(); verifique as permissões de acesso a este serviço da internet"_cp850.str();
    if (result) *result = webResult(status, statusText, rt::Value());
  }
  if (alertOnFailure && status != 200) {
    scr::screen().alert("Atenção!;Erro de acesso: "_cp850.str() + std::to_string(status) + "-" + statusText + ";" +
                        std::string(address));
  }
  return status;
}

}  // namespace

rt::Value getInfoWeb(std::string_view address, bool alertOnFailure) {
  RT_FRAME("WSFUNC", "GETINFOWEB");
  os::http::Request request = baseRequest(address);
  request.proxy = requestProxy(address);
  os::http::Reply reply = os::http::get(request);
  rt::Value result;
  serviceStatus(address, reply, alertOnFailure, &result);
  return result;
}

rt::Value downloadFile(std::string_view address, const rt::Value& target, bool write, bool alertOnFailure) {
  RT_FRAME("WSFUNC", "DOWNLOADFILE");
  const std::string name = target.isText() && !target.text().empty() ? target.text() : os::http::addressFileName(address);
  os::http::Request request = baseRequest(address);
  request.proxy = requestProxy(address);
  request.discardBody = !write || name.empty();
  const bool toFile = !request.discardBody && os::http::isWebAddress(address);
  const std::string path = toFile ? placeFor(name) : std::string();
  os::http::Reply reply = toFile ? os::http::getToFile(request, path) : os::http::get(request);
  if (reply.targetFailed) {
    rt::ErrorRecord record = rt::ErrorRecord::make(rt::ErrorCode::Create, "HTTP", reply.errorCode, path);
    record.description = reply.errorText;
    err::writeErrorLog(record);
    if (alertOnFailure) scr::screen().alert("Erro ao gravar o arquivo;" + path + ";" + reply.errorText);
    return rt::Value("");
  }
  if (serviceStatus(address, reply, alertOnFailure) != 200) return target;
  if (write && name.empty()) return rt::Value("");
  return rt::Value(name);
}

std::string pageHtml(std::string_view address, bool alertOnFailure) {
  RT_FRAME("WSFUNC", "IEDOWNLOAD");
  os::http::Reply reply = os::http::get(baseRequest(address));
  if (reply.completed && reply.status == 200) return reply.body;

  const std::string reason = reply.completed ? reply.statusText : reply.errorText;
  const long number = reply.completed ? reply.status : reply.errorCode;
  const std::string message = "Error ao acessar Internet Explorer;(" + reason + " " + std::to_string(number) + ")";
  files::writeLog("erro.log", rt::Value(message));
  if (alertOnFailure) scr::screen().alert(message);
  files::writeLog("erro.log", rt::Value(activeRoutinesText(1)), /*withHeader=*/false);
  return "";
}

namespace {

std::string addressArg(std::span<rt::Value> args) { return rt::arg(args, 0).textOr(""); }

rt::Value downloadRoutine(std::span<rt::Value> args) {
  std::string target = rt::arg(args, 1).textOr("");
  const bool ok = download(addressArg(args), target, rt::arg(args, 2).logicalOr(true));
  if (args.size() > 1) args[1] = rt::Value(target);
  return rt::Value(ok);
}

const rt::RoutineRegistration kRegistration{
    {"DOWNLOAD", downloadRoutine},
    {"DOWN_PROGRESS", [](std::span<rt::Value> args) {
       return rt::Value(downloadProgress(rt::arg(args, 0).isNumber() ? rt::arg(args, 0).asInt() : 0));
     }},
    {"GETINFOWEB", [](std::span<rt::Value> args) {
       return getInfoWeb(addressArg(args), rt::arg(args, 1).logicalOr(false));
     }},
    {"DOWNLOADFILE", [](std::span<rt::Value> args) {
       return downloadFile(addressArg(args), rt::arg(args, 1), rt::arg(args, 3).logicalOr(true),
                           rt::arg(args, 4).logicalOr(true));
     }},
    {"IEDOWNLOAD", [](std::span<rt::Value> args) {
       return rt::Value(pageHtml(addressArg(args), rt::arg(args, 1).logicalOr(true)));
     }},
};

}  // namespace
}  // namespace web
