// The parts of the HTTP client that are the same on every system: which texts are web
// addresses, the file name an address ends in, and getToFile's new file beside the target
// (its name, its claim byte, the clean-up of those left by runs that ended mid-transfer). The
// transfers themselves are the system's (http_transfer.h).
#include "platform/os/http_client.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/os/files.h"
#include "platform/os/http_transfer.h"
#include "platform/os/system_info.h"

namespace os::http {
namespace detail {
namespace {

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isHostCharacter(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<WebAddress> parseWebAddress(std::string_view url) {
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; }))
    return std::nullopt;
  const std::size_t colon = url.find("://");
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string scheme = lower(url.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  WebAddress out;
  out.secure = scheme == "https";

  std::string_view rest = url.substr(colon + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  out.authority = std::string(authority);

  std::string_view port;
  if (authority.starts_with("[")) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    out.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(":")) return std::nullopt;
    if (!after.empty()) port = after.substr(1);
    if (out.host.empty() || !std::all_of(out.host.begin(), out.host.end(), [](unsigned char c) {
          return std::isxdigit(c) || c == ':' || c == '.';
        }))
      return std::nullopt;
  } else {
    const std::size_t portColon = authority.find(':');
    out.host = std::string(authority.substr(0, portColon));
    if (portColon != std::string_view::npos) port = authority.substr(portColon + 1);
    if (out.host.empty() || !std::all_of(out.host.begin(), out.host.end(), isHostCharacter))
      return std::nullopt;
  }
  if (port.empty()) {
    out.port = out.secure ? 443 : 80;
  } else {
    if (!allDigits(port) || port.size() > 5) return std::nullopt;
    out.port = std::stoi(std::string(port));
    if (out.port < 1 || out.port > 65535) return std::nullopt;
  }

  rest = rest.substr(0, rest.find('#'));
  const std::size_t question = rest.find('?');
  out.path = std::string(rest.substr(0, question));
  if (question != std::string_view::npos) out.query = std::string(rest.substr(question + 1));
  return out;
}

}  // namespace detail

namespace {

// The host's separators: on Windows "\" and "/", elsewhere "/" only (a backslash is part of a
// name there).
#ifdef _WIN32
constexpr std::string_view kFolderSeparators = "\\/";
#else
constexpr std::string_view kFolderSeparators = "/";
#endif

// The target's folder (with its separator, "" for the current one) and its file name.
std::pair<std::string, std::string> folderAndName(const std::string& target) {
  const std::size_t cut = target.find_last_of(kFolderSeparators);
  if (cut == std::string::npos) return {"", target};
  return {target.substr(0, cut + 1), target.substr(cut + 1)};
}

// The new file's name beside the target: hidden (on Linux), and unique to this process and
// transfer.
std::string partialNameFor(const std::string& target) {
  static unsigned serial = 0;
  const auto [folder, name] = folderAndName(target);
  return folder + "." + name + "." + std::to_string(processId()) + "." + std::to_string(++serial) + ".part";
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Whether `entry` is a partial file of a download of `name`: ".<name>.<digits>.<digits>.part".
bool isPartialOf(std::string_view entry, std::string_view name) {
  const std::string_view suffix = ".part";
  if (entry.size() < name.size() + 2 + suffix.size() || entry[0] != '.' ||
      entry.substr(1, name.size()) != name || entry[1 + name.size()] != '.' ||
      entry.substr(entry.size() - suffix.size()) != suffix)
    return false;
  std::string_view numbers = entry.substr(2 + name.size(), entry.size() - suffix.size() - 2 - name.size());
  const std::size_t dot = numbers.find('.');
  return dot != std::string_view::npos && allDigits(numbers.substr(0, dot)) &&
         allDigits(numbers.substr(dot + 1));
}

// Removes the partial files of earlier downloads of the target that nobody writes any more (a
// run killed in the middle of its transfer): a download in progress holds the claim byte of
// its file, here or on another workstation, and the system lets it go when the run ends.
void removeAbandonedPartials(const std::string& target) {
  const auto [folder, name] = folderAndName(target);
  rt::Result<std::vector<DirEntry>> entries =
      listFolder(folder.empty() ? "." : folder, /*includeHidden=*/true);
  if (!entries) return;
  for (const DirEntry& e : *entries) {
    if (e.isFolder || !isPartialOf(e.name, name)) continue;
    const std::string path = folder + e.name;
    rt::Result<File> partial = File::open(path, Access::ReadWrite);
    if (!partial || !partial->tryLock(kPartialClaimOffset, 1, /*exclusive=*/true)) continue;
    partial->close();
    (void)remove(path);
  }
}

// A failure is told of the target the caller named, not of the hidden file beside it.
Reply namingTarget(Reply reply, const std::string& partial, const std::string& target) {
  for (std::size_t at = reply.errorText.find(partial); at != std::string::npos;
       at = reply.errorText.find(partial, at + target.size()))
    reply.errorText.replace(at, partial.size(), target);
  return reply;
}

}  // namespace

bool isWebAddress(std::string_view url) { return detail::parseWebAddress(url).has_value(); }

std::string addressFileName(std::string_view url) {
  std::optional<detail::WebAddress> address = detail::parseWebAddress(url);
  if (!address) return "";
  const std::size_t slash = address->path.rfind('/');
  return slash == std::string::npos ? address->path : address->path.substr(slash + 1);
}

Reply get(const Request& request) { return detail::perform(request, nullptr); }

Reply getToFile(const Request& request, const std::string& target) {
  if (!isWebAddress(request.url))
    return detail::perform(request, nullptr);  // the malformed-address reply, nothing created
  removeAbandonedPartials(target);
  const std::string partial = partialNameFor(target);
  rt::Result<File> created = File::createNew(partial);
  if (!created) return namingTarget(detail::writeFailure(created.status()), partial, target);
  detail::FileSink sink{std::move(*created), 0, rt::Status::ok()};
  // Claimed while it is written (see removeAbandonedPartials). A file system without locks
  // leaves it unclaimed: the download goes on, and only a later download could remove it.
  (void)sink.file.tryLock(kPartialClaimOffset, 1, /*exclusive=*/true);
  // The download takes the place of the file it replaces with that file's permissions (and
  // owner, where this process may give files away).
  if (rt::Result<File> old = File::open(target, Access::Read)) {
    if (rt::Result<Ownership> o = old->ownership()) (void)sink.file.setOwnership(*o);
  }

  Reply reply = detail::perform(request, &sink);
  if (reply.completed && reply.status == 200) {
    rt::Status placed = sink.file.sync();
    sink.file.close();
    if (placed) placed = rename(partial, target);
    if (placed) {
      reply.saved = true;
      return reply;
    }
    Reply failed = detail::writeFailure(placed);
    failed.status = reply.status;
    failed.statusText = reply.statusText;
    reply = std::move(failed);
  }
  sink.file.close();
  (void)remove(partial);
  return namingTarget(std::move(reply), partial, target);
}

}  // namespace os::http
