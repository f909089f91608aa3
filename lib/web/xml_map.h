// XML texts to the system's maps: XMLTOHASH and NODETOHASH, on the platform's XML reader.
//
// The XML map of a run of sibling elements (element names upper-cased as keys):
//   element with child elements   NAME -> {1 -> map of its children, 2 -> ..., one per occurrence};
//                                 that child map also holds "ATRIBUTO" -> {attribute -> value}
//                                 when the element has attributes
//   leaf element                  NAME -> its text; from the second NAME among the same siblings
//                                 on, NAME keeps the first value and NAME + "S" holds the list of
//                                 all of them in order
//   leaf with attributes, when    {"Valor" -> text, "ATRIBUTO" -> attributes} in place of the
//   attributes are asked for      text (for a repeated leaf, as the newest element of NAME + "S")
// A parent element whose NAME already holds a leaf's text goes to the NAME + "S" list too, so
// nothing read is lost.
//
// XML from the web is outside input: a document with a document type declaration (DTD) is
// refused, so no entity of its own is expanded and nothing is loaded from elsewhere; the
// reader's limits (nesting depth, text size) stay on. Texts keep the document's bytes: UTF-8 for
// UTF-8 documents; a document that declares ISO-8859-1, or that is not valid UTF-8 and declares
// no encoding, is read as single bytes (Latin-1) and its texts come back as the same bytes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/xml_tree.h"
#include "platform/runtime/value.h"

namespace web {

class XmlDocument;

// One node of a parsed document; keeps its document alive. A default node is "none".
class XmlNode {
 public:
  XmlNode() = default;
  bool valid() const { return root_ != nullptr; }
  bool isElement() const;
  std::string name() const;  // with its namespace prefix ("soap:Body")
  std::string text() const;  // the text and CDATA directly inside it
  std::vector<std::pair<std::string, std::string>> attributes() const;
  XmlNode firstChild() const;  // any kind of node
  XmlNode nextSibling() const;
  bool hasElementChildren() const;

 private:
  friend class XmlDocument;
  // The child `index` of `parent`; the root when `parent` is null.
  XmlNode(std::shared_ptr<const os::XmlElement> root, const os::XmlElement* parent, std::size_t index,
          bool latin1)
      : root_(std::move(root)), parent_(parent), index_(index), latin1_(latin1) {}
  const os::XmlChild* item() const;
  const os::XmlElement* element() const;
  std::shared_ptr<const os::XmlElement> root_;
  const os::XmlElement* parent_ = nullptr;
  std::size_t index_ = 0;
  bool latin1_ = false;  // texts are turned back into single bytes
};

// A parsed document (the platform's XML reader).
class XmlDocument {
 public:
  static XmlDocument parse(std::string_view text);
  // 1 on success; otherwise the reader's error number (never 1).
  int status() const { return status_; }
  const std::string& errorText() const { return errorText_; }
  // The first element in document order (the declaration is not a node); none when the text
  // holds no element.
  XmlNode firstElement() const;

 private:
  std::shared_ptr<const os::XmlElement> root_;
  int status_ = 0;
  std::string errorText_;
  bool latin1_ = false;
};

// The value NODETOHASH takes when called by name: an object of class "XMLNODE" around a node.
class XmlNodeObject : public rt::Object {
 public:
  explicit XmlNodeObject(XmlNode node) : node_(std::move(node)) {}
  std::string className() const override { return "XMLNODE"; }
  const XmlNode& node() const { return node_; }

 private:
  XmlNode node_;
};

// NODETOHASH: the XML map of `first` and its following siblings.
rt::Value nodeToMap(const XmlNode& first, bool withAttributes);

// XMLTOHASH: the XML map of the text's first element (an empty map on failure). A parse
// failure appends "Erro nr. <status>-<reader's text> ao ler xml" to ERRO.LOG and shows it in an
// alert that closes by itself after 15 seconds; a text without any element shows
// "Erro!;Ao ler string xml: "<text trimmed>"".
rt::Value xmlToMap(std::string_view text, bool withAttributes = false);

}  // namespace web
