#include "lib/transfer/xml_parts.h"

#include <cstdint>
#include <cstring>

namespace transfer {

bool parse(const std::string& bytes, XmlDoc& out) {
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  out.doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "part.xml", nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
  return out.doc != nullptr && xmlDocGetRootElement(out.doc) != nullptr;
}

bool named(xmlNodePtr n, const char* name) {
  return n != nullptr && n->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

namespace {
xmlAttrPtr findAttr(xmlNodePtr n, const char* name) {
  for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next)
    if (std::strcmp(reinterpret_cast<const char*>(a->name), name) == 0) return a;
  return nullptr;
}
}  // namespace

std::string attr(xmlNodePtr n, const char* name) {
  xmlAttrPtr a = findAttr(n, name);
  if (a == nullptr) return "";
  xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

bool hasAttr(xmlNodePtr n, const char* name) { return findAttr(n, name) != nullptr; }

std::string content(xmlNodePtr n) {
  xmlChar* v = xmlNodeGetContent(n);
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

xmlNodePtr child(xmlNodePtr n, const char* name) {
  for (xmlNodePtr c = n ? n->children : nullptr; c != nullptr; c = c->next)
    if (named(c, name)) return c;
  return nullptr;
}

}  // namespace transfer
