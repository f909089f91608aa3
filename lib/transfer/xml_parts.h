// The XML parts of a workbook read through the platform's XML reader (no DTD, no entity of the
// part's own, nothing loaded from outside: the parts come from outside) and the few look-ups the
// readers make in them, by local name.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/os/xml_tree.h"
#include "platform/os/zip_reader.h"

namespace transfer {

using XmlNode = const os::XmlElement*;

struct XmlDoc {
  std::unique_ptr<os::XmlElement> root;
};

// False when the bytes are no XML document with a root element.
bool parse(const std::string& bytes, XmlDoc& out);
bool named(XmlNode n, const char* name);
// The attribute of that local name ("" when absent).
std::string attr(XmlNode n, const char* name);
bool hasAttr(XmlNode n, const char* name);
// All the text inside the node.
std::string content(XmlNode n);
// The first child element of that local name.
XmlNode child(XmlNode n, const char* name);

// A part read as it streams from the archive, so its size does not set the memory taken: each
// element of local name `name` at `depth` (the root is at 0) under an element named `parent`
// (any, when null) is handed to `visit` with its subtree built, and freed once `visit` returns. `visit`
// returning false ends the read early (a success). False when the part is no well-formed XML
// or the stream fails (over its bound, damaged).
bool streamElements(os::ZipEntryStream& part, int depth, const char* parent, const char* name,
                    const std::function<bool(XmlNode)>& visit);

}  // namespace transfer
