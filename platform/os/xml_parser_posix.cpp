// The XML parser on libxml2's SAX2 push parser (the quickest of its interfaces: a long sheet is
// millions of nodes). No network, no DTD loaded, no entity substituted: the parse stops at a
// document type declaration, which the reader refuses; no entity or subset loader is set.
// libxml2's own size limits are lifted so the reader's limits are the ones that count on both
// systems. Every error libxml2 reports ends the read, a namespace error too (libxml2 would go on
// after one).
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>

#include "platform/os/xml_parser.h"

namespace os::detail {

namespace {

// Bytes handed to libxml2 at a time.
constexpr std::size_t kChunk = 16 * 1024;

const char* chars(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Into `out`, keeping its storage (the nodes of a long part come by the million).
void assign(std::string& out, const xmlChar* s) {
  if (s == nullptr)
    out.clear();
  else
    out.assign(chars(s));
}

// Without entity substitution (which we never ask for) libxml2 gives an ampersand of an attribute
// value, written &amp; or &#38;, as "&#38;", and every other reference resolved; a value cannot
// hold a bare '&', so each "&#38;" is one ampersand.
void unescapeAmpersands(std::string& value) {
  std::size_t at = value.find("&#38;");
  if (at == std::string::npos) return;
  std::string out;
  std::size_t from = 0;
  for (; at != std::string::npos; at = value.find("&#38;", from)) {
    out.append(value, from, at - from);
    out += '&';
    from = at + 5;
  }
  out.append(value, from, std::string::npos);
  value.swap(out);
}

class LibxmlParser : public XmlParser {
 public:
  explicit LibxmlParser(XmlParserInput input) : input_(std::move(input)) {}
  ~LibxmlParser() override {
    if (context_ != nullptr) xmlFreeParserCtxt(context_);
  }

  bool open(XmlFailure& failure) {
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStart;
    sax.endElementNs = onEnd;
    sax.characters = onText;
    sax.ignorableWhitespace = onText;
    sax.cdataBlock = onText;
    sax.internalSubset = onDocumentType;
    sax.serror = onError;
    context_ = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (context_ == nullptr) {
      failure = XmlFailure{0, "the XML parser could not be started", 0};
      return false;
    }
    xmlCtxtUseOptions(context_, XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR |
                                    XML_PARSE_NOWARNING);
    return true;
  }

  XmlParsedNode* next(XmlFailure& failure) override {
    while (head_ == count_) {
      head_ = count_ = 0;  // the queue's nodes, their storage kept, are filled again
      if (stopped_ || ended_) {
        failure = error_;
        return nullptr;
      }
      parseMore();
    }
    return &queue_[head_++];
  }

 private:
  void parseMore() {
    char buffer[kChunk];
    const long got = input_(buffer, sizeof buffer);
    if (got < 0) {
      stop(XmlFailure{XML_IO_EIO, "the document could not be read", 0});
      return;
    }
    if (got == 0) ended_ = true;
    xmlParseChunk(context_, buffer, static_cast<int>(got), ended_ ? 1 : 0);
    if (error_.message.empty() && ended_ && !context_->wellFormed)
      stop(XmlFailure{XML_ERR_INTERNAL_ERROR, "the document is not well-formed", 0});
  }

  void stop(XmlFailure why) {
    if (error_.message.empty()) error_ = std::move(why);
    stopped_ = true;
    xmlStopParser(context_);
  }

  // The next free node of the queue, its storage used again.
  XmlParsedNode& push(XmlParsedNode::Kind kind) {
    if (count_ == queue_.size()) queue_.emplace_back();
    XmlParsedNode& n = queue_[count_++];
    n.kind = kind;
    n.empty = false;
    return n;
  }

  bool names(XmlParsedNode& n, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
    assign(n.localName, local);
    assign(n.prefix, prefix);
    assign(n.namespaceUri, uri);
    if (n.prefix.empty() || !n.namespaceUri.empty()) return true;
    undeclared(n.prefix, n.localName);
    return false;
  }

  // A prefix that no declaration binds is an error of the document (libxml2 only warns of it).
  void undeclared(const std::string& prefix, const std::string& name) {
    stop(XmlFailure{XML_NS_ERR_UNDEFINED_NAMESPACE,
                    "Namespace prefix " + prefix + " on " + name + " is not defined",
                    xmlSAX2GetLineNumber(context_)});
  }

  static LibxmlParser* self(void* context) { return static_cast<LibxmlParser*>(context); }

  static void onStart(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int,
                      const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    LibxmlParser* p = self(context);
    if (p->stopped_) return;
    XmlParsedNode& n = p->push(XmlParsedNode::Kind::Element);
    if (!p->names(n, local, prefix, uri)) return;
    // The attributes written over those the node held before, whose storage is kept.
    const auto count = static_cast<std::size_t>(attributeCount < 0 ? 0 : attributeCount);
    n.attributes.resize(count);
    // Five pointers an attribute: local name, prefix, namespace, and the value's start and end.
    for (std::size_t i = 0; i < count; ++i) {
      const xmlChar** a = attributes + 5 * i;
      XmlAttribute& attribute = n.attributes[i];
      assign(attribute.localName, a[0]);
      assign(attribute.prefix, a[1]);
      assign(attribute.namespaceUri, a[2]);
      attribute.value.assign(chars(a[3]), static_cast<std::size_t>(a[4] - a[3]));
      unescapeAmpersands(attribute.value);
      if (!attribute.prefix.empty() && attribute.namespaceUri.empty()) {
        p->undeclared(attribute.prefix, attribute.localName);
        n.attributes.resize(i);  // those before it, as far as the read went
        return;
      }
    }
  }

  static void onEnd(void* context, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri) {
    LibxmlParser* p = self(context);
    if (p->stopped_) return;
    p->names(p->push(XmlParsedNode::Kind::EndElement), local, prefix, uri);
  }

  static void onText(void* context, const xmlChar* text, int length) {
    LibxmlParser* p = self(context);
    if (p->stopped_) return;
    // libxml2 hands a text over in several calls: they join in one node here.
    if (p->count_ > p->head_ && p->queue_[p->count_ - 1].kind == XmlParsedNode::Kind::Text) {
      p->queue_[p->count_ - 1].text.append(chars(text), static_cast<std::size_t>(length));
      return;
    }
    p->push(XmlParsedNode::Kind::Text).text.assign(chars(text), static_cast<std::size_t>(length));
  }

  static void onDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    LibxmlParser* p = self(context);
    if (p->stopped_) return;
    p->push(XmlParsedNode::Kind::DocumentType);
    p->stopped_ = true;  // nothing of it is read: the reader refuses the document
    xmlStopParser(p->context_);
  }

  static void onError(void* context, xmlErrorPtr error) {
    LibxmlParser* p = self(context);
    if (error == nullptr || error->level < XML_ERR_ERROR || p->stopped_) return;
    std::string message = error->message == nullptr ? "" : error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    if (message.empty()) message = "the document is not well-formed";
    p->stop(XmlFailure{error->code, std::move(message), error->line});
  }

  XmlParserInput input_;
  xmlParserCtxtPtr context_ = nullptr;
  std::vector<XmlParsedNode> queue_;  // the nodes parsed and not handed out, from head_ to count_
  std::size_t head_ = 0, count_ = 0;
  XmlFailure error_;
  bool stopped_ = false;  // a failure or a document type declaration: nothing more is parsed
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<XmlParser> openXmlParser(XmlParserInput input, XmlFailure& failure) {
  auto parser = std::make_unique<LibxmlParser>(std::move(input));
  if (!parser->open(failure)) return nullptr;
  return parser;
}

}  // namespace os::detail
