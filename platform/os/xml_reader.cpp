// What both systems' readers share: the byte-order mark and XML declaration read and taken off,
// single-byte encodings turned into UTF-8 and UTF-8 checked as it streams (so both parsers see the
// same bytes and refuse the same ones), adjacent texts merged, the ends of empty elements given,
// and the depth and size limits.
#include "platform/os/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/os/xml_parser.h"

namespace os {

namespace {

constexpr std::size_t kRawPiece = 64 * 1024;
// The XML declaration is looked for in this many first bytes.
constexpr std::size_t kMaxDeclaration = 1024;

// windows-1252's bytes 0x80..0x9F (0 where it has none).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string upperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Checks UTF-8 a byte at a time, across the pieces it arrives in: no stray continuation byte,
// no overlong form, no surrogate, nothing past U+10FFFF, no sequence cut off at the end.
class Utf8Check {
 public:
  bool take(unsigned char b) {
    if (need_ == 0) {
      if (b < 0x80) return true;
      if (b >= 0xC2 && b <= 0xDF) return start(1, 0x80, 0xBF);
      if (b == 0xE0) return start(2, 0xA0, 0xBF);
      if (b == 0xED) return start(2, 0x80, 0x9F);
      if (b >= 0xE1 && b <= 0xEF) return start(2, 0x80, 0xBF);
      if (b == 0xF0) return start(3, 0x90, 0xBF);
      if (b >= 0xF1 && b <= 0xF3) return start(3, 0x80, 0xBF);
      if (b == 0xF4) return start(3, 0x80, 0x8F);
      return false;
    }
    if (b < low_ || b > high_) return false;
    --need_;
    low_ = 0x80, high_ = 0xBF;
    return true;
  }
  // The bytes of a piece, as take() would check them one by one; runs of ASCII, most of a
  // document, are passed over eight bytes at a time.
  bool takeAll(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
      if (need_ == 0) {
        for (std::uint64_t word = 0; end - p >= 8; p += 8) {
          std::memcpy(&word, p, 8);
          if ((word & 0x8080808080808080u) != 0) break;
        }
        while (p != end && static_cast<unsigned char>(*p) < 0x80) ++p;
        if (p == end) break;
      }
      if (!take(static_cast<unsigned char>(*p++))) return false;
    }
    return true;
  }
  bool complete() const { return need_ == 0; }

 private:
  bool start(int need, unsigned char low, unsigned char high) {
    need_ = need, low_ = low, high_ = high;
    return true;
  }
  int need_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;
};

// The pseudo-attributes of an XML declaration ("<?xml" already matched, `body` up to "?>").
// False when it is no well-formed declaration.
bool readDeclaration(std::string_view body, std::string& encoding) {
  std::size_t i = 0;
  bool sawVersion = false;
  int order = 0;  // version, then encoding, then standalone
  while (true) {
    const std::size_t blanks = i;
    while (i < body.size() && isBlank(body[i])) ++i;
    if (i == body.size()) return sawVersion;
    if (i == blanks) return false;  // pseudo-attributes are separated by blanks
    std::size_t nameEnd = i;
    while (nameEnd < body.size() && body[nameEnd] != '=' && !isBlank(body[nameEnd])) ++nameEnd;
    const std::string_view name = body.substr(i, nameEnd - i);
    i = nameEnd;
    while (i < body.size() && isBlank(body[i])) ++i;
    if (i == body.size() || body[i] != '=') return false;
    ++i;
    while (i < body.size() && isBlank(body[i])) ++i;
    if (i == body.size() || (body[i] != '"' && body[i] != '\'')) return false;
    const char quote = body[i++];
    const std::size_t close = body.find(quote, i);
    if (close == std::string_view::npos) return false;
    const std::string_view value = body.substr(i, close - i);
    i = close + 1;
    if (name == "version" && order == 0) {
      if (value.size() < 3 || !value.starts_with("1.") ||
          !std::all_of(value.begin() + 2, value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
      sawVersion = true;
      order = 1;
    } else if (name == "encoding" && order == 1) {
      if (value.empty()) return false;
      encoding = value;
      order = 2;
    } else if (name == "standalone" && order >= 1 && order < 3) {
      if (value != "yes" && value != "no") return false;
      order = 3;
    } else {
      return false;
    }
  }
}

// Follows the markup of the bytes on their way to the parser just far enough to refuse, the same
// way on both systems and before either parser sees them, what XmlLite as Wine has it lets
// through or misreads:
// - a reference to an entity that does not exist, in a text or an attribute value (without a
//   DTD only the five predefined entities and character references exist; comments, CDATA
//   sections and processing instructions hold no references), or to a character XML does not
//   allow;
// - a control character, which XML allows nowhere;
// - a document with no element, or one that ends inside an element or inside its markup.
class MarkupCheck {
 public:
  // False, with `why`, at a byte the document cannot hold there.
  bool take(char c, std::string& why) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      why = "a control character (" + std::to_string(static_cast<int>(c)) + ") that XML does not allow";
      return false;
    }
    switch (state_) {
      case State::Content:
        if (c == '&') return startReference(State::Content);
        if (c == '<') state_ = State::Open;
        return true;
      case State::Open:
        dashes_ = 0;
        slash_ = false;
        if (c == '!') {
          state_ = State::Bang;
          name_.clear();
        } else if (c == '?') {
          state_ = State::Instruction;
        } else if (c == '/') {
          state_ = State::EndTag;
        } else {
          state_ = State::Tag;
          started_ = true;
        }
        return true;
      case State::Bang:
        name_ += c;
        if (name_ == "--")
          state_ = State::Comment;
        else if (name_ == "[CDATA[")
          state_ = State::CData;
        else if (!std::string_view("--").starts_with(name_) &&
                 !std::string_view("[CDATA[").starts_with(name_))
          state_ = State::Off;  // a document type declaration (refused by the reader) or a fault
        return true;
      case State::Comment:
      case State::CData: {
        const char closing = state_ == State::Comment ? '-' : ']';
        if (c == '>' && dashes_ >= 2) state_ = State::Content;
        dashes_ = c == closing ? dashes_ + 1 : 0;
        return true;
      }
      case State::Instruction:
        if (c == '>' && dashes_ == 1) state_ = State::Content;
        dashes_ = c == '?' ? 1 : 0;
        return true;
      case State::Tag:
        if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = State::Quoted;
        } else if (c == '>') {
          if (!slash_) ++depth_;  // <a/> opens nothing
          state_ = State::Content;
        }
        slash_ = c == '/';
        return true;
      case State::EndTag:
        if (c == '>') {
          --depth_;
          state_ = State::Content;
        }
        return true;
      case State::Quoted:
        if (c == quote_)
          state_ = State::Tag;
        else if (c == '&')
          return startReference(State::Quoted);
        return true;
      case State::Reference:
        if (c != ';') {
          name_ += c;
          if (name_.size() <= kMaxReference) return true;
          why = "an entity reference without its ';'";
          return false;
        }
        state_ = after_;
        if (name_.starts_with("#")) {
          if (characterReference(name_)) return true;
          why = "the character reference &" + name_ + "; names no character XML allows";
          return false;
        }
        if (name_ == "lt" || name_ == "gt" || name_ == "amp" || name_ == "apos" || name_ == "quot")
          return true;
        why = "the entity &" + name_ + "; is not defined";
        return false;
      case State::Off:
        return true;
    }
    return true;
  }

  // The bytes of a piece, as take() would check them one by one. Outside the states that keep
  // every character (just after '<', a "<!" being told apart, a reference), a run of characters
  // that mean nothing to the markup only ends a run of closing characters and tells that the
  // last character of a tag is no '/', so such a run is passed over at once.
  bool takeAll(std::string_view bytes, std::string& why) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
      if (state_ != State::Open && state_ != State::Bang && state_ != State::Reference) {
        const char* const from = p;
        while (p != end && kPlain[static_cast<unsigned char>(*p)]) ++p;
        if (p != from) {
          dashes_ = 0;
          slash_ = false;
        }
        if (p == end) break;
      }
      if (!take(*p++, why)) return false;
    }
    return true;
  }

  // At the end of the bytes: false, with `why`, when the document is not complete.
  bool end(std::string& why) const {
    if (state_ == State::Off) return true;
    if (!started_)
      why = "the document holds no element";
    else if (state_ != State::Content)
      why = "the document ends inside its markup";
    else if (depth_ > 0)
      why = "the document ends inside an element";
    return why.empty();
  }

 private:
  enum class State { Content, Open, Bang, Comment, CData, Instruction, Tag, EndTag, Quoted, Reference, Off };
  // Longer than any name of a predefined entity, and than a character reference with its zeros.
  static constexpr std::size_t kMaxReference = 64;
  // The characters no state but those that keep every character looks at: no control character,
  // none that opens or closes markup, a reference, a quoted value, a comment, a CDATA section or
  // a processing instruction, and no '/'.
  static constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0; b < 256; ++b)
      plain[static_cast<std::size_t>(b)] = b >= 0x20 || b == '\t' || b == '\n' || b == '\r';
    for (char c : std::string_view("<>&\"'/?-]")) plain[static_cast<unsigned char>(c)] = false;
    return plain;
  }();

  bool startReference(State after) {
    after_ = after;
    state_ = State::Reference;
    name_.clear();
    return true;
  }

  // "#65" or "#x41": a character XML allows.
  static bool characterReference(const std::string& name) {
    const bool hex = name.size() > 1 && name[1] == 'x';
    const std::size_t first = hex ? 2 : 1;
    if (name.size() == first) return false;
    std::uint32_t code = 0;
    for (std::size_t i = first; i < name.size(); ++i) {
      const char c = name[i];
      int digit = -1;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      if (digit < 0) return false;
      code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      if (code > 0x10FFFF) return false;
    }
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
  }

  State state_ = State::Content;
  State after_ = State::Content;
  std::string name_;
  char quote_ = '"';
  int dashes_ = 0;      // closing characters seen in a row
  bool slash_ = false;  // the last character of a start tag was '/'
  bool started_ = false;
  long depth_ = 0;  // elements open (an ending tag too many is the parser's to refuse)
};

std::optional<XmlEncoding> encodingNamed(const std::string& name) {
  const std::string n = upperAscii(name);
  if (n == "UTF-8" || n == "UTF8" || n == "US-ASCII" || n == "ASCII") return XmlEncoding::Utf8;
  if (n == "ISO-8859-1" || n == "ISO8859-1" || n == "ISO_8859-1" || n == "LATIN1" || n == "LATIN-1" ||
      n == "ISO-LATIN-1" || n == "L1")
    return XmlEncoding::Latin1;
  if (n == "WINDOWS-1252" || n == "CP1252") return XmlEncoding::Windows1252;
  return std::nullopt;
}

}  // namespace

XmlSource xmlSourceOf(std::string_view text, std::size_t piece) {
  if (piece == 0) piece = 1;
  return
      [text, piece, at = std::size_t{0}](char* buffer, std::size_t size) mutable -> rt::Result<std::size_t> {
        const std::size_t n = std::min({size, piece, text.size() - at});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return n;
      };
}

struct XmlReader::Impl {
  XmlSource source;
  XmlOptions options;
  std::unique_ptr<detail::XmlParser> parser;
  bool started = false;
  bool done = false;
  XmlFailure failure;
  bool failed = false;
  XmlEncoding encoding = XmlEncoding::Utf8;

  // The bytes between the source and the parser.
  std::string raw;    // read from the source, not yet converted
  std::string ready;  // converted, not yet handed to the parser
  std::size_t readyAt = 0;
  bool sourceEnded = false;
  Utf8Check utf8;
  MarkupCheck markup;

  // The node handed out (where the parser keeps it, or `none` for a text, whose node the parser
  // may have written over while the text was merged), and the one read past a text to find where
  // the text ends.
  detail::XmlParsedNode none;
  detail::XmlParsedNode* node = &none;
  detail::XmlParsedNode* peeked = nullptr;
  XmlNodeKind kind = XmlNodeKind::Element;
  std::string text;
  int depth = 0;
  int open = 0;  // elements open
  bool sawRoot = false;
  bool endOfEmpty = false;  // the EndElement of the empty element just handed out is due

  bool fail(int code, std::string message) {
    if (!failed) failure = XmlFailure{code, std::move(message), 0};
    failed = true;
    return false;
  }

  // Fills `raw` with at least `want` bytes unless the source ends first; false when it fails.
  bool fillRaw(std::size_t want) {
    while (raw.size() < want && !sourceEnded) {
      const std::size_t had = raw.size();
      raw.resize(had + kRawPiece);
      rt::Result<std::size_t> got = source(raw.data() + had, kRawPiece);
      if (!got) {
        raw.resize(had);
        return fail(0, got.status().message().empty() ? "the XML document could not be read"
                                                      : got.status().message());
      }
      raw.resize(had + std::min(got.value(), kRawPiece));
      if (got.value() == 0) sourceEnded = true;
    }
    return true;
  }

  // The byte-order mark and the XML declaration, read and taken off the front of `raw`.
  bool readPrologue() {
    if (!fillRaw(kMaxDeclaration)) return false;
    std::string_view head(raw);
    if (head.starts_with("\xEF\xBB\xBF")) {
      raw.erase(0, 3);
      head = raw;
    } else if (head.starts_with("\xFE\xFF") || head.starts_with("\xFF\xFE") ||
               head.starts_with(std::string_view("\0<", 2)) || head.starts_with(std::string_view("<\0", 2))) {
      return fail(0, "UTF-16 and UTF-32 documents are not read");
    }
    encoding = options.undeclaredEncoding;
    if (head.size() > 5 && head.starts_with("<?xml") && isBlank(head[5])) {
      const std::size_t close = head.find("?>");
      if (close == std::string_view::npos) return fail(0, "the XML declaration is not well-formed");
      std::string declared;
      if (!readDeclaration(head.substr(5, close - 5), declared))
        return fail(0, "the XML declaration is not well-formed");
      if (!declared.empty()) {
        std::optional<XmlEncoding> e = encodingNamed(declared);
        if (!e) return fail(0, "documents in the encoding " + declared + " are not read");
        encoding = *e;
      }
      raw.erase(0, close + 2);
    }
    // White space before the first markup is no node; XmlLite as Wine has it takes a document
    // that begins with it for an empty one.
    while (true) {
      std::size_t blanks = 0;
      while (blanks < raw.size() && isBlank(raw[blanks])) ++blanks;
      raw.erase(0, blanks);
      if (!raw.empty() || sourceEnded) return true;
      if (!fillRaw(kMaxDeclaration)) return false;
    }
  }

  // Converts what `raw` holds into `ready`; false on bytes that are not of the encoding.
  bool convert() {
    ready.clear();
    readyAt = 0;
    if (encoding == XmlEncoding::Utf8) {
      if (!utf8.takeAll(raw)) return fail(0, "the document's bytes are not UTF-8");
      ready.swap(raw);
    } else {
      for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        char32_t code = b;
        if (encoding == XmlEncoding::Windows1252 && b >= 0x80 && b <= 0x9F) {
          code = kWindows1252High[b - 0x80];
          if (code == 0) return fail(0, "the document's bytes are not windows-1252");
        }
        appendUtf8(ready, code);
      }
    }
    raw.clear();
    if (sourceEnded && !utf8.complete()) return fail(0, "the document's bytes are not UTF-8");
    std::string why;
    if (!markup.takeAll(ready, why)) return fail(0, why);
    if (sourceEnded && !markup.end(why)) return fail(0, why);
    return true;
  }

  // What the parser reads.
  long feed(char* buffer, std::size_t size) {
    if (failed) return -1;
    while (readyAt == ready.size()) {
      if (raw.empty() && sourceEnded) return 0;
      if (raw.empty() && !fillRaw(1)) return -1;
      if (!convert()) return -1;
      if (ready.empty() && sourceEnded) return 0;
    }
    const std::size_t n = std::min(size, ready.size() - readyAt);
    std::memcpy(buffer, ready.data() + readyAt, n);
    readyAt += n;
    return static_cast<long>(n);
  }

  bool start() {
    started = true;
    if (options.maxDepth > detail::kXmlParserMaxDepth) options.maxDepth = detail::kXmlParserMaxDepth;
    if (!readPrologue()) return false;
    XmlFailure why;
    parser =
        detail::openXmlParser([this](char* buffer, std::size_t size) { return feed(buffer, size); }, why);
    if (parser == nullptr) return fail(why.code, why.message);
    return true;
  }

  // The parser's next node (the one peeked at first); null at the end or on failure.
  detail::XmlParsedNode* parsed() {
    if (peeked != nullptr) return std::exchange(peeked, nullptr);
    XmlFailure why;
    if (detail::XmlParsedNode* n = parser->next(why)) return n;
    if (failed) return nullptr;  // the source or the encoding: already said
    if (!why.message.empty() || why.code != 0) {
      failed = true;
      failure = std::move(why);
    }
    return nullptr;
  }

  bool next() {
    if (done || failed) return false;
    if (!started && !start()) return false;
    if (endOfEmpty) {  // the element's node is still the parser's latest
      endOfEmpty = false;
      kind = XmlNodeKind::EndElement;
      depth = --open;
      return true;
    }
    node = &none;  // the parser may write over the node handed out last
    while (true) {
      detail::XmlParsedNode* n = parsed();
      if (n == nullptr) {
        if (failed) return false;
        done = true;
        if (!sawRoot) return fail(0, "the document holds no element");
        if (open > 0) return fail(0, "the document ends inside an element");
        return false;
      }
      switch (n->kind) {
        case detail::XmlParsedNode::Kind::DocumentType:
          return fail(0, "document type declarations (DTD) are refused");
        case detail::XmlParsedNode::Kind::Other:
          continue;
        case detail::XmlParsedNode::Kind::Element:
          if (open + 1 > options.maxDepth)
            return fail(0, "elements nested deeper than " + std::to_string(options.maxDepth));
          for (const XmlAttribute& a : n->attributes)
            if (a.value.size() > options.maxTextBytes) return fail(0, tooLong());
          sawRoot = true;
          node = n;
          kind = XmlNodeKind::Element;
          depth = open++;
          endOfEmpty = n->empty;
          return true;
        case detail::XmlParsedNode::Kind::EndElement:
          node = n;
          kind = XmlNodeKind::EndElement;
          depth = --open;
          return true;
        case detail::XmlParsedNode::Kind::Text:
          if (open == 0) continue;  // white space around the root
          if (!mergeTexts(*n)) return false;
          kind = XmlNodeKind::Text;
          depth = open;
          return true;
      }
    }
  }

  // The text of `first` and those right after it (a comment or a processing instruction between
  // them left out) into `text`; the node that ends it is kept for the next call.
  bool mergeTexts(detail::XmlParsedNode& first) {
    text.swap(first.text);  // taken before the parser is asked for more, which may write over it
    if (text.size() > options.maxTextBytes) return fail(0, tooLong());
    while (detail::XmlParsedNode* n = parsed()) {
      if (n->kind == detail::XmlParsedNode::Kind::Other) continue;
      if (n->kind != detail::XmlParsedNode::Kind::Text) {
        peeked = n;
        return true;
      }
      if (text.size() + n->text.size() > options.maxTextBytes) return fail(0, tooLong());
      text += n->text;
    }
    // The end or a failure after the text: the next call reports it (a text at the end of a
    // document always fails there, its root being still open).
    return !failed;
  }

  std::string tooLong() const {
    return "a text longer than " + std::to_string(options.maxTextBytes) + " bytes";
  }
};

XmlReader::XmlReader(XmlSource source, XmlOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->source = std::move(source);
  impl_->options = options;
}
XmlReader::~XmlReader() = default;
XmlReader::XmlReader(XmlReader&&) noexcept = default;
XmlReader& XmlReader::operator=(XmlReader&&) noexcept = default;

bool XmlReader::next() { return impl_->next(); }
bool XmlReader::failed() const { return impl_->failed; }
const XmlFailure& XmlReader::failure() const { return impl_->failure; }
XmlNodeKind XmlReader::kind() const { return impl_->kind; }
const std::string& XmlReader::localName() const { return impl_->node->localName; }
const std::string& XmlReader::prefix() const { return impl_->node->prefix; }
const std::string& XmlReader::namespaceUri() const { return impl_->node->namespaceUri; }
const std::vector<XmlAttribute>& XmlReader::attributes() const { return impl_->node->attributes; }
const std::string& XmlReader::text() const { return impl_->text; }
int XmlReader::depth() const { return impl_->depth; }
XmlEncoding XmlReader::encoding() const { return impl_->encoding; }

const std::string* XmlReader::attribute(std::string_view localName) const {
  for (const XmlAttribute& a : impl_->node->attributes)
    if (a.localName == localName) return &a.value;
  return nullptr;
}

}  // namespace os
