#include "lib/transfer/xml_parts.h"

#include <cstdint>
#include <string_view>

namespace transfer {

namespace {

// The parts are large and trusted with nothing: their texts may be as long as a part holds,
// their nesting as deep as the reader allows.
os::XmlOptions partOptions() {
  os::XmlOptions o;
  o.maxDepth = 2048;
  o.maxTextBytes = std::size_t{1} << 30;
  return o;
}

}  // namespace

bool parse(const std::string& bytes, XmlDoc& out) {
  os::XmlDocumentRead read = os::readXmlDocument(os::xmlSourceOf(bytes), partOptions());
  out.root = std::move(read.root);
  return out.root != nullptr;
}

bool named(XmlNode n, const char* name) { return n != nullptr && n->localName == name; }

std::string attr(XmlNode n, const char* name) {
  const std::string* v = n == nullptr ? nullptr : n->attribute(name);
  return v == nullptr ? std::string() : *v;
}

bool hasAttr(XmlNode n, const char* name) { return n != nullptr && n->attribute(name) != nullptr; }

std::string content(XmlNode n) { return n == nullptr ? std::string() : n->content(); }

XmlNode child(XmlNode n, const char* name) { return n == nullptr ? nullptr : n->child(name); }

bool streamElements(os::ZipEntryStream& part, int depth, const char* parent, const char* name,
                    const std::function<bool(XmlNode)>& visit) {
  os::XmlReader reader([&part](char* buffer, std::size_t size) { return part.read(buffer, size); },
                       partOptions());
  bool underParent = depth == 0;  // the element last opened one level up is `parent`
  os::XmlElement element;
  while (reader.next()) {
    if (reader.kind() != os::XmlNodeKind::Element) continue;
    const int at = reader.depth();
    if (at == depth - 1) underParent = parent == nullptr || reader.localName() == parent;
    if (at == depth && underParent && reader.localName() == name) {
      if (!readXmlElement(reader, element)) return false;
      if (!visit(&element)) return true;
    }
  }
  return !reader.failed();
}

}  // namespace transfer
