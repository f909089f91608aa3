// The XML parser on libxml2's text reader. No network, no DTD loaded, no entity substituted (the
// reader refuses a document type declaration as soon as the parser reports one); libxml2's own
// size limits are lifted so the reader's limits are the ones that count on both systems. Every
// error libxml2 reports ends the read, a namespace error too (libxml2 would go on after one).
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <climits>
#include <cstring>

#include "platform/os/xml_parser.h"

namespace os::detail {

namespace {

constexpr const char* kXmlnsUri = "http://www.w3.org/2000/xmlns/";

// Into `out`, keeping its storage (the nodes of a long part come by the million).
void assign(std::string& out, const xmlChar* s) {
  if (s == nullptr) out.clear();
  else out.assign(reinterpret_cast<const char*>(s));
}

std::string trimmed(const char* s) {
  std::string out = s == nullptr ? "" : s;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\r')) out.pop_back();
  return out;
}

class LibxmlParser : public XmlParser {
 public:
  explicit LibxmlParser(XmlParserInput input) : input_(std::move(input)) {}
  ~LibxmlParser() override {
    if (reader_ != nullptr) xmlFreeTextReader(reader_);
  }

  bool open(XmlFailure& failure) {
    const int options =
        XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    reader_ = xmlReaderForIO(readInput, nullptr, this, nullptr, "UTF-8", options);
    if (reader_ == nullptr) {
      failure = XmlFailure{0, "the XML parser could not be started", 0};
      return false;
    }
    xmlTextReaderSetStructuredErrorHandler(reader_, onError, this);
    return true;
  }

  bool next(XmlParsedNode& node, XmlFailure& failure) override {
    if (finished_) return report(failure);
    const int step = xmlTextReaderRead(reader_);
    if (step != 1 || error_.code != 0 || !error_.message.empty()) {
      finished_ = true;
      if (step == 0 && error_.message.empty()) return false;
      if (error_.message.empty())
        error_ = XmlFailure{XML_ERR_INTERNAL_ERROR, "the document is not well-formed", line()};
      return report(failure);
    }
    node.empty = false;
    node.attributes.clear();
    switch (xmlTextReaderNodeType(reader_)) {
      case XML_READER_TYPE_ELEMENT:
        node.kind = XmlParsedNode::Kind::Element;
        if (!names(node)) return report(failure);
        node.empty = xmlTextReaderIsEmptyElement(reader_) == 1;
        if (!attributes(node)) return report(failure);
        break;
      case XML_READER_TYPE_END_ELEMENT:
        node.kind = XmlParsedNode::Kind::EndElement;
        if (!names(node)) return report(failure);
        break;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        node.kind = XmlParsedNode::Kind::Text;
        assign(node.text, xmlTextReaderConstValue(reader_));
        break;
      case XML_READER_TYPE_DOCUMENT_TYPE:
        node.kind = XmlParsedNode::Kind::DocumentType;
        break;
      default:
        node.kind = XmlParsedNode::Kind::Other;
        break;
    }
    return true;
  }

 private:
  static int readInput(void* context, char* buffer, int size) {
    auto* self = static_cast<LibxmlParser*>(context);
    const long got = self->input_(buffer, size < 0 ? 0 : static_cast<std::size_t>(size));
    return got < 0 ? -1 : static_cast<int>(got);
  }

  static void onError(void* context, xmlErrorPtr error) {
    auto* self = static_cast<LibxmlParser*>(context);
    if (error == nullptr || error->level < XML_ERR_ERROR || !self->error_.message.empty()) return;
    self->error_ = XmlFailure{error->code, trimmed(error->message), error->line};
    if (self->error_.message.empty()) self->error_.message = "the document is not well-formed";
  }

  int line() const { return reader_ == nullptr ? 0 : xmlTextReaderGetParserLineNumber(reader_); }

  bool report(XmlFailure& failure) {
    failure = error_;
    return false;
  }

  // A prefix that no declaration binds is an error of the document (libxml2 only warns of it).
  bool undeclared(const std::string& prefix, const std::string& name) {
    error_ = XmlFailure{XML_NS_ERR_UNDEFINED_NAMESPACE,
                        "Namespace prefix " + prefix + " on " + name + " is not defined", line()};
    finished_ = true;
    return false;
  }

  bool names(XmlParsedNode& node) {
    assign(node.localName, xmlTextReaderConstLocalName(reader_));
    assign(node.prefix, xmlTextReaderConstPrefix(reader_));
    assign(node.namespaceUri, xmlTextReaderConstNamespaceUri(reader_));
    if (!node.prefix.empty() && node.namespaceUri.empty()) return undeclared(node.prefix, node.localName);
    return true;
  }

  bool attributes(XmlParsedNode& node) {
    for (int more = xmlTextReaderMoveToFirstAttribute(reader_); more == 1;
         more = xmlTextReaderMoveToNextAttribute(reader_)) {
      if (xmlTextReaderIsNamespaceDecl(reader_) == 1) continue;
      XmlAttribute a;
      assign(a.localName, xmlTextReaderConstLocalName(reader_));
      assign(a.prefix, xmlTextReaderConstPrefix(reader_));
      assign(a.namespaceUri, xmlTextReaderConstNamespaceUri(reader_));
      if (a.namespaceUri == kXmlnsUri) continue;
      if (!a.prefix.empty() && a.namespaceUri.empty()) {
        xmlTextReaderMoveToElement(reader_);
        return undeclared(a.prefix, a.localName);
      }
      assign(a.value, xmlTextReaderConstValue(reader_));
      node.attributes.push_back(std::move(a));
    }
    xmlTextReaderMoveToElement(reader_);
    return true;
  }

  XmlParserInput input_;
  xmlTextReaderPtr reader_ = nullptr;
  XmlFailure error_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<XmlParser> openXmlParser(XmlParserInput input, XmlFailure& failure) {
  auto parser = std::make_unique<LibxmlParser>(std::move(input));
  if (!parser->open(failure)) return nullptr;
  return parser;
}

}  // namespace os::detail
