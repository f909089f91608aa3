#include "platform/os/xml_tree.h"

namespace os {

namespace {

void contentInto(const XmlElement& e, std::string& out) {
  for (const XmlChild& c : e.children) {
    if (c.isElement())
      contentInto(*c.element, out);
    else
      out += c.text;
  }
}

void takeElement(const XmlReader& reader, XmlElement& e) {
  e.localName = reader.localName();
  e.prefix = reader.prefix();
  e.namespaceUri = reader.namespaceUri();
  e.attributes = reader.attributes();
}

}  // namespace

const std::string* XmlElement::attribute(std::string_view name) const {
  for (const XmlAttribute& a : attributes)
    if (a.localName == name) return &a.value;
  return nullptr;
}

const XmlElement* XmlElement::child(std::string_view name) const {
  for (const XmlChild& c : children)
    if (c.isElement() && c.element->localName == name) return c.element.get();
  return nullptr;
}

std::string XmlElement::text() const {
  std::string out;
  for (const XmlChild& c : children)
    if (!c.isElement()) out += c.text;
  return out;
}

std::string XmlElement::content() const {
  std::string out;
  contentInto(*this, out);
  return out;
}

bool readXmlElement(XmlReader& reader, XmlElement& out) {
  takeElement(reader, out);
  // The elements open below `out`, innermost last: a stack rather than recursion. Each is
  // filled over what an earlier reading left in it (the rows of a sheet, read into one element
  // after the other, are much alike): its children beyond `used` are the earlier ones, taken
  // again before any is made, and those left over go when the element ends.
  struct Filling {
    XmlElement* element;
    std::size_t used;
  };
  std::vector<Filling> open{{&out, 0}};
  auto nextChild = [&open]() -> XmlChild& {
    Filling& f = open.back();
    std::vector<XmlChild>& children = f.element->children;
    if (f.used == children.size()) children.emplace_back();
    return children[f.used++];
  };
  while (reader.next()) {
    switch (reader.kind()) {
      case XmlNodeKind::Element: {
        XmlChild& c = nextChild();
        c.text.clear();
        if (c.element == nullptr) c.element = std::make_unique<XmlElement>();
        takeElement(reader, *c.element);
        open.push_back({c.element.get(), 0});
        break;
      }
      case XmlNodeKind::Text: {
        XmlChild& c = nextChild();
        c.element.reset();
        c.text = reader.text();
        break;
      }
      case XmlNodeKind::EndElement:
        open.back().element->children.resize(open.back().used);
        open.pop_back();
        if (open.empty()) return true;
        break;
    }
  }
  // A document cannot end inside an element: the reader failed. What was read is kept, nothing
  // of an earlier reading.
  for (const Filling& f : open) f.element->children.resize(f.used);
  return false;
}

XmlDocumentRead readXmlDocument(XmlSource source, XmlOptions options) {
  XmlDocumentRead out;
  XmlReader reader(std::move(source), options);
  auto root = std::make_unique<XmlElement>();
  // The root is the first node the reader gives; after it only the end of the document (the
  // parser refuses a second root).
  if (reader.next() && readXmlElement(reader, *root) && !reader.next() && !reader.failed())
    out.root = std::move(root);
  out.failure = reader.failure();
  out.encoding = reader.encoding();
  return out;
}

}  // namespace os
