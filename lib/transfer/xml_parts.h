// The XML parts of a workbook parsed with libxml2 (no network, no entity expansion: the parts
// come from outside) and the few look-ups the readers make in them, by local name.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <functional>
#include <string>

#include "platform/os/zip_reader.h"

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

// A part read as it streams from the archive, so its size does not set the memory taken: each
// element of local name `name` at `depth` (the root is at 0) under an element named `parent`
// (any, when null) is handed to `visit` with its subtree built, and freed once `visit` returns. `visit`
// returning false ends the read early (a success). False when the part is no well-formed XML
// or the stream fails (over its bound, damaged).
bool streamElements(os::ZipEntryStream& part, int depth, const char* parent, const char* name,
                    const std::function<bool(xmlNodePtr)>& visit);

}  // namespace transfer
