// The page reader: one pass over the bytes that reads tags and texts and builds the tree as it
// goes, closing what the page left open by the rules told in html_page.h.
#include "lib/web/html_page.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "lib/web/html_character_names.h"
#include "platform/runtime/text.h"

namespace web {
namespace {

constexpr std::size_t kDeepest = 256;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that never hold anything, so never stay open.
bool isVoid(std::string_view name) {
  return isOneOf(name, {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param",
                        "source", "track", "wbr", "basefont", "frame", "isindex", "keygen"});
}
// What may sit in the head; anything else starts the body.
bool belongsToHead(std::string_view name) {
  return isOneOf(name, {"title", "meta", "link", "base", "style", "script", "noscript"});
}
// The rank of an element against end tags: an end tag closes the open elements down to its own
// only when none of them outranks it.
int rank(std::string_view name) {
  if (name == "div") return 150;
  if (name == "td" || name == "th") return 160;
  if (name == "tr") return 170;
  if (name == "thead" || name == "tbody" || name == "tfoot") return 180;
  if (name == "table") return 190;
  if (name == "head" || name == "body") return 200;
  if (name == "html") return 220;
  return 100;
}

void appendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  std::vector<std::pair<std::string, std::string>> attributes;  // names in lower case, values as written
  std::size_t next = 0;                                         // where the page goes on after it
};

// The tag at `at` (page[at] == '<' followed by a letter, or "</" and a letter); nothing when
// the page ends inside it.
std::optional<Tag> readTag(std::string_view page, std::size_t at) {
  Tag tag;
  std::size_t p = at + 1;
  if (page[p] == '/') {
    tag.closing = true;
    ++p;
  }
  const std::size_t nameStart = p;
  while (p < page.size() && !isSpace(page[p]) && page[p] != '/' && page[p] != '>') ++p;
  tag.name = lowerAscii(page.substr(nameStart, p - nameStart));
  for (;;) {
    while (p < page.size() && (isSpace(page[p]) || page[p] == '/')) ++p;
    if (p >= page.size()) return std::nullopt;
    if (page[p] == '>') break;
    const std::size_t attrStart = p;
    while (p < page.size() && !isSpace(page[p]) && page[p] != '=' && page[p] != '>' && page[p] != '/') ++p;
    std::string attrName = lowerAscii(page.substr(attrStart, p - attrStart));
    if (p == attrStart) ++p;  // a lone "=": skipped
    while (p < page.size() && isSpace(page[p])) ++p;
    std::string value;
    if (p < page.size() && page[p] == '=') {
      ++p;
      while (p < page.size() && isSpace(page[p])) ++p;
      if (p < page.size() && (page[p] == '"' || page[p] == '\'')) {
        const std::size_t close = page.find(page[p], p + 1);
        if (close == std::string_view::npos) return std::nullopt;
        value = page.substr(p + 1, close - p - 1);
        p = close + 1;
      } else {
        const std::size_t valueStart = p;
        while (p < page.size() && !isSpace(page[p]) && page[p] != '>') ++p;
        value = page.substr(valueStart, p - valueStart);
      }
    }
    if (!attrName.empty()) tag.attributes.emplace_back(std::move(attrName), std::move(value));
  }
  tag.next = p + 1;
  return tag;
}

bool startsTag(std::string_view page, std::size_t at) {
  if (at + 1 >= page.size()) return false;
  if (isLetter(page[at + 1])) return true;
  return page[at + 1] == '/' && at + 2 < page.size() && isLetter(page[at + 2]);
}

// Where markup that is not an element ends: a comment after its "-->", a declaration or a
// processing instruction after its ">"; the page's end when it never comes.
std::size_t skipOther(std::string_view page, std::size_t at) {
  if (page.substr(at, 4) == "<!--") {
    const std::size_t close = page.find("-->", at + 4);
    return close == std::string_view::npos ? page.size() : close + 3;
  }
  const std::size_t close = page.find('>', at);
  return close == std::string_view::npos ? page.size() : close + 1;
}

bool startsOther(std::string_view page, std::size_t at) {
  return at + 1 < page.size() && (page[at + 1] == '!' || page[at + 1] == '?');
}

// The charset a <meta> names: its charset attribute, or the charset= of a Content-Type.
std::string metaCharset(const Tag& tag) {
  for (const auto& [name, value] : tag.attributes) {
    if (name == "charset") return lowerAscii(value);
    if (name == "content") {
      const std::string lower = lowerAscii(value);
      const std::size_t at = lower.find("charset=");
      if (at == std::string::npos) continue;
      std::size_t p = at + 8, q = p;
      while (q < lower.size() && !isSpace(lower[q]) && lower[q] != ';' && lower[q] != '"' && lower[q] != '\'')
        ++q;
      return lower.substr(p, q - p);
    }
  }
  return {};
}

// Whether the page is read as UTF-8 (else as ISO 8859-1): the first <meta> that names a
// charset says; without one, whether the bytes are UTF-8.
bool readAsUtf8(std::string_view page) {
  if (page.starts_with("\xEF\xBB\xBF")) return true;
  for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
    if (startsOther(page, at)) {
      at = skipOther(page, at) - 1;
      continue;
    }
    if (!startsTag(page, at)) continue;
    const std::optional<Tag> tag = readTag(page, at);
    if (!tag) break;
    if (!tag->closing && tag->name == "meta") {
      const std::string charset = metaCharset(*tag);
      if (!charset.empty()) return charset == "utf-8" || charset == "utf8";
    }
    at = tag->next - 1;
  }
  return rt::isValidUtf8(page);
}

}  // namespace

// Builds an HtmlPage's tree from the page's tags and texts.
class HtmlTreeBuilder {
 public:
  HtmlTreeBuilder(HtmlPage& page, std::string_view bytes)
      : page_(page), bytes_(bytes), utf8_(readAsUtf8(bytes)) {
    if (bytes_.starts_with("\xEF\xBB\xBF")) bytes_.remove_prefix(3);
    page_.nodes_.push_back({"html", "", 0, 0});
    open_.push_back(0);
  }

  void build() {
    std::size_t p = 0;
    while (p < bytes_.size()) {
      const std::size_t lt = bytes_.find('<', p);
      const std::size_t textEnd = lt == std::string_view::npos ? bytes_.size() : lt;
      if (textEnd > p) text(bytes_.substr(p, textEnd - p));
      if (lt == std::string_view::npos) break;
      if (startsOther(bytes_, lt)) {
        p = skipOther(bytes_, lt);
      } else if (startsTag(bytes_, lt)) {
        std::optional<Tag> tag = readTag(bytes_, lt);
        if (!tag) break;  // the page ends inside a tag: it is dropped
        p = tag->next;
        if (tag->closing)
          endTag(tag->name);
        else
          p = startTag(tag->name, p);
      } else {
        text(bytes_.substr(lt, 1));
        p = lt + 1;
      }
    }
    flush();
    if (!body_) openBody();
    while (!open_.empty()) pop();
    page_.nodes_[0].end = page_.nodes_.size();
    page_.body_ = *body_;
  }

 private:
  std::size_t current() const { return open_.back(); }
  std::string_view nameOf(std::size_t node) const { return page_.nodes_[node].name; }

  std::size_t add(std::string name, std::string text) {
    page_.nodes_.push_back({std::move(name), std::move(text), current(), page_.nodes_.size() + 1});
    return page_.nodes_.size() - 1;
  }
  void push(std::string name) { open_.push_back(add(std::move(name), "")); }
  void pop() {
    page_.nodes_[current()].end = page_.nodes_.size();
    open_.pop_back();
  }
  void popThrough(std::size_t depth) {
    while (open_.size() > depth) pop();
  }

  void closeHead() {
    if (!head_) return;
    const auto at = std::find(open_.begin(), open_.end(), *head_);
    if (at != open_.end()) popThrough(static_cast<std::size_t>(at - open_.begin()));
  }
  void openBody() {
    closeHead();
    popThrough(1);
    push("body");
    body_ = current();
  }

  // Text waits here until the next tag, so a text split by a comment reads as one.
  void text(std::string_view raw) { pending_.append(raw); }
  void flush() {
    if (pending_.empty()) return;
    std::string raw = std::move(pending_);
    pending_.clear();
    if (!body_) {
      const bool blank = std::all_of(raw.begin(), raw.end(), isSpace);
      if (blank) return;
      openBody();
    }
    add("", decoded(raw));
  }

  // The raw text of script, style, title and textarea: up to the end tag of the element.
  std::size_t rawTextEnd(std::string_view name, std::size_t from, std::size_t& after) const {
    for (std::size_t at = bytes_.find("</", from); at != std::string_view::npos;
         at = bytes_.find("</", at + 2)) {
      const std::size_t nameEnd = at + 2 + name.size();
      if (nameEnd > bytes_.size() || lowerAscii(bytes_.substr(at + 2, name.size())) != name) continue;
      if (nameEnd < bytes_.size() && !isSpace(bytes_[nameEnd]) && bytes_[nameEnd] != '>' &&
          bytes_[nameEnd] != '/')
        continue;
      const std::size_t close = bytes_.find('>', nameEnd);
      after = close == std::string_view::npos ? bytes_.size() : close + 1;
      return at;
    }
    after = bytes_.size();
    return bytes_.size();
  }

  // Handles a start tag whose ">" ends before `next`; gives where the page goes on.
  std::size_t startTag(const std::string& name, std::size_t next) {
    flush();
    if (name == "script" || name == "style") {
      std::size_t after = 0;
      rawTextEnd(name, next, after);
      return after;
    }
    if (name == "html") return next;
    if (name == "head") {
      if (!head_ && !body_) {
        push("head");
        head_ = current();
      }
      return next;
    }
    if (name == "body") {
      if (!body_) openBody();
      return next;
    }
    if (!body_ && !belongsToHead(name)) openBody();
    closeForStart(name);
    if (open_.size() >= kDeepest) return next;
    if (name == "title" || name == "textarea") {
      push(name);
      std::size_t after = 0;
      const std::size_t end = rawTextEnd(name, next, after);
      if (end > next) add("", decoded(bytes_.substr(next, end - next)));
      pop();
      return after;
    }
    if (isVoid(name))
      add(name, "");
    else
      push(name);
    return next;
  }

  // The nearest open element of one of `names`, looking no further out than the nearest table;
  // its depth in open_ (0 when there is none).
  std::size_t openInTable(std::initializer_list<std::string_view> names) const {
    for (std::size_t i = open_.size(); i-- > 1;) {
      if (isOneOf(nameOf(open_[i]), names)) return i;
      if (nameOf(open_[i]) == "table") return 0;
    }
    return 0;
  }
  std::size_t openTable() const {
    for (std::size_t i = open_.size(); i-- > 1;)
      if (nameOf(open_[i]) == "table") return i;
    return 0;
  }

  // What a row, a cell or a table section closes before it opens.
  void closeForStart(std::string_view name) {
    if (name == "tr") {
      if (const std::size_t at = openInTable({"tr"})) popThrough(at);
    } else if (name == "td" || name == "th") {
      if (const std::size_t at = openInTable({"td", "th", "tr"}); at && nameOf(open_[at]) != "tr")
        popThrough(at);
    } else if (name == "thead" || name == "tbody" || name == "tfoot") {
      if (openInTable({"tr", "td", "th", "thead", "tbody", "tfoot"})) popThrough(openTable() + 1);
    }
  }

  void endTag(const std::string& name) {
    flush();
    if (name == "html" || name == "body") return;  // what follows them is still the body
    const int own = rank(name);
    for (std::size_t i = open_.size(); i-- > 1;) {
      if (nameOf(open_[i]) == name) {
        popThrough(i);
        return;
      }
      if (rank(nameOf(open_[i])) > own) return;
    }
  }

  // A text of the page in UTF-8, its character references resolved.
  std::string decoded(std::string_view raw) const {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      if (c == '&') {
        i = reference(raw, i, out);
      } else if (!utf8_ && static_cast<unsigned char>(c) >= 0x80) {
        appendUtf8(out, static_cast<unsigned char>(c));
        ++i;
      } else {
        out += c;
        ++i;
      }
    }
    return out;
  }

  // The reference at raw[at] == '&' added to `out`; gives where the text goes on. A reference
  // that is not one is kept as written.
  static std::size_t reference(std::string_view raw, std::size_t at, std::string& out) {
    std::size_t p = at + 1;
    if (p < raw.size() && raw[p] == '#') {
      ++p;
      const bool hex = p < raw.size() && (raw[p] == 'x' || raw[p] == 'X');
      if (hex) ++p;
      const std::size_t digits = p;
      std::uint32_t value = 0;
      while (p < raw.size() &&
             (hex ? std::isxdigit(static_cast<unsigned char>(raw[p])) != 0 : isDigit(raw[p]))) {
        const char d = lowerAscii(raw[p]);
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + (isDigit(d) ? d - '0' : d - 'a' + 10),
                                        0x110000);
        ++p;
      }
      if (p == digits) {
        out += raw.substr(at, p - at);
        return p;
      }
      if (p < raw.size() && raw[p] == ';') ++p;
      // No character, a surrogate half or past Unicode: nothing is given for it.
      if (value != 0 && value < 0x110000 && (value < 0xD800 || value > 0xDFFF)) appendUtf8(out, value);
      return p;
    }
    while (p < raw.size() && (isLetter(raw[p]) || isDigit(raw[p]))) ++p;
    if (p < raw.size() && raw[p] == ';') {
      if (const auto named = htmlNamedCharacter(raw.substr(at + 1, p - at - 1))) {
        appendUtf8(out, *named);
        return p + 1;
      }
    }
    out += '&';
    return at + 1;
  }

  HtmlPage& page_;
  std::string_view bytes_;
  bool utf8_;
  std::vector<std::size_t> open_;  // the open elements, the root first
  std::optional<std::size_t> head_, body_;
  std::string pending_;
};

HtmlPage::HtmlPage(std::string_view bytes) { HtmlTreeBuilder(*this, bytes).build(); }

std::optional<std::size_t> HtmlPage::firstInside(std::size_t within, std::string_view name) const {
  for (std::size_t i = within + 1; i < nodes_[within].end; ++i)
    if (nodes_[i].name == name) return i;
  return std::nullopt;
}

std::vector<std::size_t> HtmlPage::childElements(std::size_t parent) const {
  std::vector<std::size_t> children;
  for (std::size_t i = parent + 1; i < nodes_[parent].end; i = nodes_[i].end)
    if (!nodes_[i].name.empty()) children.push_back(i);
  return children;
}

std::string HtmlPage::textOf(std::size_t node) const {
  std::string text;
  for (std::size_t i = node + 1; i < nodes_[node].end; ++i)
    if (nodes_[i].name.empty()) text += nodes_[i].text;
  return text;
}

}  // namespace web
