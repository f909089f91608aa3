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
  out = XmlElement{};
  takeElement(reader, out);
  // The elements open below `out`, innermost last: a stack rather than recursion.
  std::vector<XmlElement*> open{&out};
  while (reader.next()) {
    switch (reader.kind()) {
      case XmlNodeKind::Element: {
        XmlChild c;
        c.element = std::make_unique<XmlElement>();
        takeElement(reader, *c.element);
        XmlElement* inner = c.element.get();
        open.back()->children.push_back(std::move(c));
        open.push_back(inner);
        break;
      }
      case XmlNodeKind::Text: {
        XmlChild c;
        c.text = reader.text();
        open.back()->children.push_back(std::move(c));
        break;
      }
      case XmlNodeKind::EndElement:
        open.pop_back();
        if (open.empty()) return true;
        break;
    }
  }
  return false;  // a document cannot end inside an element: the reader failed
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
