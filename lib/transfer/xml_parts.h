// The XML parts of a workbook parsed with libxml2 (no network, no entity expansion: the parts
// come from outside) and the few look-ups the readers make in them, by local name.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

namespace transfer {

struct XmlDoc {
  xmlDocPtr doc = nullptr;
  XmlDoc() = default;
  XmlDoc(const XmlDoc&) = delete;
  XmlDoc& operator=(const XmlDoc&) = delete;
  ~XmlDoc() {
    if (doc != nullptr) xmlFreeDoc(doc);
  }
};

// False when the bytes are no XML document with a root element.
bool parse(const std::string& bytes, XmlDoc& out);
bool named(xmlNodePtr n, const char* name);
// The attribute of that local name ("" when absent).
std::string attr(xmlNodePtr n, const char* name);
bool hasAttr(xmlNodePtr n, const char* name);
// All the text inside the node.
std::string content(xmlNodePtr n);
// The first child element of that local name.
xmlNodePtr child(xmlNodePtr n, const char* name);

}  // namespace transfer
