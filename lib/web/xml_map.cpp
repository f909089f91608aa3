// XMLTOHASH and NODETOHASH on the platform's XML reader: a document type declaration is refused
// (so no entity of the document's own is expanded and nothing is fetched), the nesting and the
// texts are bounded, so a hostile document cannot make us fetch anything or blow up in memory.
#include "lib/web/xml_map.h"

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
// Deeper elements than this are read as leaves (the reader already refuses documents nested
// deeper than its limit of 256).
constexpr int kMaxMapDepth = 256;
// The status we report when the reader gives no number of its own (its 0 and 1 would read as
// "success" here).
constexpr int kGenericFailure = 2;

std::string fromXml(const std::string& s, bool latin1) { return latin1 ? bytes::utf8ToLatin1(s) : s; }

}  // namespace

// ---- XmlNode ----------------------------------------------------------------------------------

const os::XmlChild* XmlNode::item() const {
  return valid() && parent_ != nullptr ? &parent_->children[index_] : nullptr;
}

const os::XmlElement* XmlNode::element() const {
  if (!valid()) return nullptr;
  if (parent_ == nullptr) return root_.get();
  return item()->element.get();
}

bool XmlNode::isElement() const { return element() != nullptr; }

std::string XmlNode::name() const {
  const os::XmlElement* e = element();
  if (e == nullptr) return {};
  std::string out;
  if (!e->prefix.empty()) out = fromXml(e->prefix, latin1_) + ":";
  return out + fromXml(e->localName, latin1_);
}

std::string XmlNode::text() const {
  const os::XmlElement* e = element();
  return e == nullptr ? std::string() : fromXml(e->text(), latin1_);
}

std::vector<std::pair<std::string, std::string>> XmlNode::attributes() const {
  std::vector<std::pair<std::string, std::string>> out;
  const os::XmlElement* e = element();
  if (e == nullptr) return out;
  for (const os::XmlAttribute& a : e->attributes) {
    std::string name = fromXml(a.localName, latin1_);
    if (!a.prefix.empty()) name = fromXml(a.prefix, latin1_) + ":" + name;
    out.emplace_back(std::move(name), fromXml(a.value, latin1_));
  }
  return out;
}

XmlNode XmlNode::firstChild() const {
  const os::XmlElement* e = element();
  if (e == nullptr || e->children.empty()) return {};
  return XmlNode(root_, e, 0, latin1_);
}

XmlNode XmlNode::nextSibling() const {
  if (!valid() || parent_ == nullptr || index_ + 1 >= parent_->children.size()) return {};
  return XmlNode(root_, parent_, index_ + 1, latin1_);
}

bool XmlNode::hasElementChildren() const {
  const os::XmlElement* e = element();
  if (e == nullptr) return false;
  for (const os::XmlChild& c : e->children)
    if (c.isElement()) return true;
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
  os::XmlOptions options;
  if (!rt::isValidUtf8(text)) options.undeclaredEncoding = os::XmlEncoding::Latin1;
  os::XmlDocumentRead read = os::readXmlDocument(os::xmlSourceOf(text), options);
  if (read.root == nullptr) {
    d.status_ = read.failure.code > 1 ? read.failure.code : kGenericFailure;
    const std::string why = rt::alltrim(read.failure.message);
    d.errorText_ = why.empty() ? "XML mal formado" : why;
  } else {
    d.status_ = 1;
    d.latin1_ = read.encoding == os::XmlEncoding::Latin1;
    d.root_ = std::shared_ptr<const os::XmlElement>(std::move(read.root));
  }
  return d;
}

XmlNode XmlDocument::firstElement() const {
  if (!root_) return {};
  return XmlNode(root_, nullptr, 0, latin1_);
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
      if (list != nullptr)
        *list = rt::Value::array({std::move(first)});
      else
        list = &add(listKey, rt::Value::array({std::move(first)}));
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
  if (out.find(name) == nullptr)
    out.add(name, std::move(value));
  else
    out.addRepeated(name, std::move(value));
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
  return xmlToMap(text.isText() ? std::string_view(text.text()) : std::string_view(),
                  rt::arg(args, 1).logicalOr(false));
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
