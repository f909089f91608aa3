// An XML element read whole, with what it holds, for the callers that look things up in a small
// document or in one piece of a large one (a row of a sheet) rather than follow the nodes as
// they come. Built on os::XmlReader, so the same limits and refusals hold.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/xml_reader.h"

namespace os {

struct XmlElement;

// What an element holds, in document order: a text, or an element.
struct XmlChild {
  std::string text;  // when element is null
  std::unique_ptr<XmlElement> element;
  bool isElement() const { return element != nullptr; }
};

struct XmlElement {
  std::string localName;
  std::string prefix;
  std::string namespaceUri;
  std::vector<XmlAttribute> attributes;
  std::vector<XmlChild> children;

  // The value of the attribute of that local name; null when there is none.
  const std::string* attribute(std::string_view localName) const;
  // The first child element of that local name; null when there is none.
  const XmlElement* child(std::string_view localName) const;
  // The texts directly inside the element.
  std::string text() const;
  // All the text inside the element, its descendants' too, in document order.
  std::string content() const;
};

// The element whose start the reader has just given, and everything inside it, into `out` in
// place of what it held (whose storage is used again: one element can take the rows of a long
// sheet one after the other without a new allocation for each); the reader is left on its end.
// False when the reader fails (reader.failure() says why).
bool readXmlElement(XmlReader& reader, XmlElement& out);

struct XmlDocumentRead {
  std::unique_ptr<XmlElement> root;  // null when the document could not be read
  XmlFailure failure;
  XmlEncoding encoding = XmlEncoding::Utf8;
};

// A whole document.
XmlDocumentRead readXmlDocument(XmlSource source, XmlOptions options = {});

}  // namespace os
