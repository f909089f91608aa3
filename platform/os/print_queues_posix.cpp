// The spooler's queues through CUPS's lpstat (argument vectors only; never a shell line), and
// the parsers of its listings.
#include "platform/os/print_queues.h"

#include <cctype>

#include "platform/os/process.h"

namespace os {

namespace {

constexpr std::string_view kDevicePrefix = "device for ";
constexpr std::string_view kDefaultPrefix = "system default destination: ";

// lpstat's own texts, not the translations of the user's language.
const EnvironmentAdditions& plainTexts() {
  // Static, built once. Both variables are set so lpstat prints the untranslated texts the parsers
  // match.
  static const EnvironmentAdditions env{{"LC_ALL", "C"}, {"LANG", "C"}};
  return env;
}

// Puts the program name first in the argument vector. NotFound becomes os code 2 with its own
// message, and other failures pass through. A non-zero exit is not a failure here, so callers
// check exitCode.
rt::Result<Captured> lpstat(ArgumentList arguments) {
  arguments.insert(arguments.begin(), "lpstat");
  auto ran = runAndCapture(arguments, kLpstatTimeoutMs, plainTexts());
  if (!ran && ran.status().kind() == rt::Status::Kind::NotFound)
    return rt::Status::error(rt::Status::Kind::NotFound, 2, "lpstat not found (the CUPS client programs are not installed)");
  return ran;
}

// Splits on '\n' and drops a trailing '\r'. A final newline adds no empty line, but empty lines in
// between are kept: "a\r\nb\n" gives "a", "b".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "%" plus two hex digits becomes one byte, and any other '%' is copied: "Service%20Name" gives
// "Service Name".
std::string percentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Schemes whose host is another computer; any other scheme means a device attached here.
bool networkScheme(std::string_view scheme) {
  for (std::string_view known : {"ipp", "ipps", "http", "https", "lpd", "socket", "smb", "dnssd"})
    if (scheme == known) return true;
  return false;
}

}  // namespace

// Trailing blanks are cut and blank lines skipped; leading characters are kept as part of the
// name.
std::vector<std::string> parseDestinations(std::string_view text) {
  std::vector<std::string> names;
  for (std::string_view line : lines(text)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.empty()) names.emplace_back(line);
  }
  return names;
}

std::map<std::string, std::string> parseDevices(std::string_view text) {
  std::map<std::string, std::string> devices;
  for (std::string_view line : lines(text)) {
    if (!line.starts_with(kDevicePrefix)) continue;
    line.remove_prefix(kDevicePrefix.size());
    // The URI holds no blank, so the name ends at the last ": ".
    const std::size_t colon = line.rfind(": ");
    if (colon == std::string_view::npos) continue;
    devices[std::string(line.substr(0, colon))] = std::string(trimmed(line.substr(colon + 2)));
  }
  return devices;
}

std::string uriComputer(std::string_view uri) {
  const std::size_t sep = uri.find("://");
  if (sep == std::string_view::npos) return kLocalSpooler;
  const std::string scheme = lowerCase(uri.substr(0, sep));
  if (!networkScheme(scheme)) return kLocalSpooler;
  std::string_view rest = uri.substr(sep + 3);
  // The authority ends at the first '/', '?' or '#'; any path after it is kept for smb.
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::string_view path = authority.size() < rest.size() ? rest.substr(authority.size()) : std::string_view();
  // Anything up to the last '@' is dropped unread.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // A bracketed address loses its brackets and port: "[fe80::1]:631" gives "fe80::1". Otherwise
  // the text after the last ':' is dropped: "caixa01:631" gives "caixa01".
  if (host.starts_with('[')) {
    host = host.substr(1, host.find(']') == std::string_view::npos ? std::string_view::npos : host.find(']') - 1);
  } else if (const std::size_t port = host.rfind(':'); port != std::string_view::npos) {
    host = host.substr(0, port);
  }
  // smb://workgroup/server/share: the server is the first step of the path.
  if (scheme == "smb" && !path.empty()) {
    path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    if (slash != std::string_view::npos && slash > 0) host = path.substr(0, slash);
  }
  std::string computer = percentDecoded(host);
  // dnssd://Service Name._ipp._tcp.local/: the service's name.
  if (scheme == "dnssd") computer = computer.substr(0, computer.find("._"));
  return computer.empty() ? std::string(kLocalSpooler) : computer;
}

std::optional<QueueState> parseQueueState(std::string_view text, std::string_view queue) {
  const std::vector<std::string_view> all = lines(text);
  // The trailing space keeps queue "EPSON" from matching a line for "EPSON2".
  const std::string head = "printer " + std::string(queue) + " ";
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!all[i].starts_with(head)) continue;
    const std::string_view state = all[i].substr(head.size());
    if (state.starts_with("is idle") || state.starts_with("now printing")) return QueueState::Ready;
    // Any state other than "disabled" counts as Ready.
    if (!state.starts_with("disabled")) return QueueState::Ready;
    // The reason follows on indented lines.
    for (std::size_t k = i + 1; k < all.size() && !all[k].empty() && (all[k][0] == '\t' || all[k][0] == ' '); ++k) {
      const std::string reason = lowerCase(all[k]);
      if (reason.find("paper") != std::string::npos || reason.find("media") != std::string::npos)
        return QueueState::NoPaper;
    }
    return QueueState::Stopped;
  }
  return std::nullopt;
}

rt::Result<std::vector<PrintQueue>> listPrintQueues() {
  auto destinations = lpstat({"-e"});
  // A failure of -e fails the listing, but a failure of -v below only loses the computers.
  if (!destinations) return destinations.status();
  if (destinations.value().exitCode != 0)
    return rt::Status::error(rt::Status::Kind::IoError, 0,
                             "lpstat -e: " + std::string(trimmed(destinations.value().errors)));
  // The devices only name the computers: without them every queue is the local spooler's.
  std::map<std::string, std::string> devices;
  if (auto listed = lpstat({"-v"}); listed && listed.value().exitCode == 0) devices = parseDevices(listed.value().output);
  std::vector<PrintQueue> queues;
  for (std::string& name : parseDestinations(destinations.value().output)) {
    auto device = devices.find(name);
    // A queue with no device line prints on the local spooler.
    std::string computer = device == devices.end() ? std::string(kLocalSpooler) : uriComputer(device->second);
    queues.push_back({std::move(name), std::move(computer)});
  }
  return queues;
}

rt::Result<QueueState> queueState(std::string_view queue) {
  // A name that lpstat would read as an option is no queue of its.
  if (queue.empty() || queue.front() == '-') return QueueState::Unknown;
  auto ran = lpstat({"-p", std::string(queue)});
  if (!ran) return ran.status();
  // The output is parsed before the exit code is looked at. Without a state line, an error text
  // mentioning "destination" means lpstat does not know the queue.
  if (auto state = parseQueueState(ran.value().output, queue)) return *state;
  if (lowerCase(ran.value().errors).find("destination") != std::string::npos) return QueueState::Unknown;
  return rt::Status::error(rt::Status::Kind::IoError, 0, "lpstat -p: " + std::string(trimmed(ran.value().errors)));
}

std::string defaultPrintQueue() {
  auto ran = lpstat({"-d"});
  // Any failure, or a "no system default destination" line, gives "".
  if (!ran || ran.value().exitCode != 0) return "";
  for (std::string_view line : lines(ran.value().output))
    if (line.starts_with(kDefaultPrefix)) return std::string(trimmed(line.substr(kDefaultPrefix.size())));
  return "";
}

}  // namespace os
