// XMLTOHASH and NODETOHASH on libxml2. The document is read with the network off and without
// loading any DTD or external entity; entity references declared inside the document are left
// unexpanded (their text is not read), so a hostile document cannot make us fetch anything or
// blow up in memory.
#include "lib/web/xml_map.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <string_view>
#include <unordered_map>

#include "lib/files/maintenance_log.h"
#include "lib/web/byte_text.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/screen.h"

namespace web {

namespace {

// Parse failures and the time their alert stays up.
constexpr double kFailureAlertSeconds = 15;
// Deeper elements than this are read as leaves (libxml2 already refuses documents nested deeper
// than 256 without XML_PARSE_HUGE, which we never pass).
constexpr int kMaxMapDepth = 256;
// The status we report when the reader gives no number of its own (its 0 and 1 would read as
// "success" here).
constexpr int kGenericFailure = 2;

const xmlNode* asNode(const void* p) { return static_cast<const xmlNode*>(p); }

std::string fromXml(const xmlChar* s, bool latin1) {
  if (s == nullptr) return {};
  std::string_view v(reinterpret_cast<const char*>(s));
  return latin1 ? bytes::utf8ToLatin1(v) : std::string(v);
}

// The text and CDATA nodes of a list of children, concatenated; entity references skipped.
std::string childText(const xmlNode* child, bool latin1) {
  std::string out;
  for (; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) out += fromXml(child->content, latin1);
  }
  return out;
}

bool declaresEncoding(std::string_view text) {
  std::string_view head = text.substr(0, 200);
  return head.starts_with("<?xml") && head.substr(0, head.find("?>")).find("encoding") != std::string_view::npos;
}

bool isLatin1Name(const xmlChar* encoding) {
  if (encoding == nullptr) return false;
  std::string e = rt::upper(reinterpret_cast<const char*>(encoding));
  return e == "ISO-8859-1" || e == "ISO8859-1" || e == "LATIN1" || e == "ISO-LATIN-1" || e == "LATIN-1";
}

void freeDoc(const void* doc) { xmlFreeDoc(static_cast<xmlDoc*>(const_cast<void*>(doc))); }

}  // namespace

// ---- XmlNode ----------------------------------------------------------------------------------

bool XmlNode::isElement() const { return valid() && asNode(node_)->type == XML_ELEMENT_NODE; }

std::string XmlNode::name() const {
  if (!valid()) return {};
  const xmlNode* n = asNode(node_);
  std::string out;
  if (n->type == XML_ELEMENT_NODE && n->ns != nullptr && n->ns->prefix != nullptr)
    out = fromXml(n->ns->prefix, latin1_) + ":";
  return out + fromXml(n->name, latin1_);
}

std::string XmlNode::text() const { return valid() ? childText(asNode(node_)->children, latin1_) : std::string(); }

std::vector<std::pair<std::string, std::string>> XmlNode::attributes() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (!isElement()) return out;
  for (const xmlAttr* a = asNode(node_)->properties; a != nullptr; a = a->next) {
    std::string name = fromXml(a->name, latin1_);
    if (a->ns != nullptr && a->ns->prefix != nullptr) name = fromXml(a->ns->prefix, latin1_) + ":" + name;
    out.emplace_back(std::move(name), childText(a->children, latin1_));
  }
  return out;
}

XmlNode XmlNode::firstChild() const {
  if (!valid() || asNode(node_)->children == nullptr) return {};
  return XmlNode(doc_, asNode(node_)->children, latin1_);
}

XmlNode XmlNode::nextSibling() const {
  if (!valid() || asNode(node_)->next == nullptr) return {};
  return XmlNode(doc_, asNode(node_)->next, latin1_);
}

bool XmlNode::hasElementChildren() const {
  if (!valid()) return false;
  for (const xmlNode* c = asNode(node_)->children; c != nullptr; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return true;
  return false;
}

// ---- XmlDocument ------------------------------------------------------------------------------

XmlDocument XmlDocument::parse(std::string_view text) {
  XmlDocument d;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    d.status_ = kGenericFailure;
    d.errorText_ = "Document too large";
    return d;
  }
  // A text that is not UTF-8 and names no encoding holds single-byte characters: read it as
  // Latin-1 and give its texts back as the same bytes.
  const char* encoding = nullptr;
  if (!declaresEncoding(text) && !bytes::isValidUtf8(text)) {
    encoding = "ISO-8859-1";
    d.latin1_ = true;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) {
    d.status_ = kGenericFailure;
    d.errorText_ = "Out of memory";
    return d;
  }
  // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR or XML_PARSE_HUGE: nothing outside
  // the text is read and the reader's size and depth limits stay on.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, encoding, options);
  if (doc == nullptr) {
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    d.status_ = (err != nullptr && err->code > 1) ? err->code : kGenericFailure;
    d.errorText_ = (err != nullptr && err->message != nullptr) ? rt::alltrim(err->message) : "XML mal formado";
  } else {
    d.status_ = 1;
    if (isLatin1Name(doc->encoding)) d.latin1_ = true;
    d.doc_ = std::shared_ptr<const void>(doc, freeDoc);
  }
  xmlFreeParserCtxt(ctxt);
  return d;
}

XmlNode XmlDocument::firstElement() const {
  if (!doc_) return {};
  const xmlNode* root = xmlDocGetRootElement(static_cast<const xmlDoc*>(doc_.get()));
  if (root == nullptr) return {};
  return XmlNode(doc_, root, latin1_);
}

// ---- the XML map ------------------------------------------------------------------------------

namespace {

// Builds one map for a run of siblings; keeps the position of each key so that a run of
// thousands of differently named siblings is not quadratic.
class SiblingMap {
 public:
  SiblingMap() : map_(rt::Value::hash()) {}

  rt::Value* find(const std::string& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &map_.hsh().entries()[it->second].second;
  }
  rt::Value& add(const std::string& key, rt::Value v) {
    auto& entries = map_.hsh().entries();
    index_[key] = entries.size();
    entries.emplace_back(rt::Value(key), std::move(v));
    return entries.back().second;
  }
  // NAME + "S": the list of every value of NAME, started with the value NAME already holds.
  void addRepeated(const std::string& name, rt::Value v) {
    const std::string listKey = name + "S";
    rt::Value* list = find(listKey);
    if (list == nullptr || !list->isArray()) {
      rt::Value first = *find(name);
      if (list != nullptr) *list = rt::Value::array({std::move(first)});
      else list = &add(listKey, rt::Value::array({std::move(first)}));
    }
    list->arr().push_back(std::move(v));
  }
  rt::Value take() { return std::move(map_); }

 private:
  rt::Value map_;
  std::unordered_map<std::string, std::size_t> index_;
};

rt::Value attributeMap(const XmlNode& node) {
  rt::Value attrs = rt::Value::hash();
  for (auto& [name, value] : node.attributes()) attrs.hsh().set(rt::Value(name), rt::Value(value));
  return attrs;
}

rt::Value mapOfRun(XmlNode node, bool withAttributes, int depth);

void addElement(SiblingMap& out, const XmlNode& node, bool withAttributes, int depth) {
  const std::string name = rt::upper(node.name());
  const bool hasAttributes = !node.attributes().empty();
  if (node.hasElementChildren() && depth < kMaxMapDepth) {
    rt::Value children = mapOfRun(node.firstChild(), withAttributes, depth + 1);
    if (hasAttributes) children.hsh().set(rt::Value("ATRIBUTO"), attributeMap(node));
    rt::Value* existing = out.find(name);
    if (existing == nullptr) {
      rt::Value numbered = rt::Value::hash();
      numbered.hsh().set(rt::Value(1), std::move(children));
      out.add(name, std::move(numbered));
    } else if (existing->isHash() && !existing->hsh().contains(rt::Value("Valor"))) {
      rt::Hash& numbered = existing->hsh();
      numbered.set(rt::Value(static_cast<unsigned long>(numbered.size() + 1)), std::move(children));
    } else {
      out.addRepeated(name, std::move(children));  // NAME already holds a leaf
    }
    return;
  }
  rt::Value value(node.text());
  if (withAttributes && hasAttributes) {
    rt::Value leaf = rt::Value::hash();
    leaf.hsh().set(rt::Value("Valor"), std::move(value));
    leaf.hsh().set(rt::Value("ATRIBUTO"), attributeMap(node));
    value = std::move(leaf);
  }
  if (out.find(name) == nullptr) out.add(name, std::move(value));
  else out.addRepeated(name, std::move(value));
}

rt::Value mapOfRun(XmlNode node, bool withAttributes, int depth) {
  SiblingMap out;
  for (; node.valid(); node = node.nextSibling()) {
    if (node.isElement()) addElement(out, node, withAttributes, depth);
  }
  return out.take();
}

}  // namespace

rt::Value nodeToMap(const XmlNode& first, bool withAttributes) { return mapOfRun(first, withAttributes, 0); }

rt::Value xmlToMap(std::string_view text, bool withAttributes) {
  RT_FRAME("HBWINCRV", "XMLTOHASH");
  const std::string trimmed = rt::alltrim(text);
  // A blank text is an empty document, not a malformed one.
  XmlDocument doc = trimmed.empty() ? XmlDocument() : XmlDocument::parse(text);
  if (!trimmed.empty() && doc.status() != 1) {
    std::string message = "Erro nr. " + std::to_string(doc.status()) + "-" + doc.errorText() + " ao ler xml";
    files::writeLog("ERRO.LOG", rt::Value(message));
    scr::screen().alert(message, {}, "", kFailureAlertSeconds);
    return rt::Value::hash();
  }
  XmlNode first = doc.firstElement();
  if (!first.valid()) {
    scr::screen().alert("Erro!;Ao ler string xml: \"" + trimmed + "\"");
    return rt::Value::hash();
  }
  return nodeToMap(first, withAttributes);
}

namespace {

rt::Value xmlToHashRoutine(std::span<rt::Value> args) {
  const rt::Value& text = rt::arg(args, 0);
  return xmlToMap(text.isText() ? std::string_view(text.text()) : std::string_view(), rt::arg(args, 1).logicalOr(false));
}

rt::Value nodeToHashRoutine(std::span<rt::Value> args) {
  RT_FRAME("HBWINCRV", "NODETOHASH");
  const rt::Value& node = rt::arg(args, 0);
  if (node.isObject()) {
    if (auto* obj = dynamic_cast<const XmlNodeObject*>(node.objectRef().get()))
      return nodeToMap(obj->node(), rt::arg(args, 1).logicalOr(false));
  }
  return rt::Value::hash();
}

const rt::RoutineRegistration kRegistration{
    {"XMLTOHASH", xmlToHashRoutine},
    {"NODETOHASH", nodeToHashRoutine},
};

}  // namespace

}  // namespace web
