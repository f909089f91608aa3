#include "lib/transfer/xml_parts.h"

#include <libxml/xmlreader.h>

#include <cstdint>
#include <cstring>
#include <memory>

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

namespace {

int readPart(void* context, char* buffer, int size) {
  auto* part = static_cast<os::ZipEntryStream*>(context);
  auto got = part->read(buffer, size < 0 ? 0 : static_cast<std::size_t>(size));
  return got ? static_cast<int>(got.value()) : -1;
}

struct ReaderFree {
  void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

bool localNameIs(xmlTextReaderPtr r, const char* name) {
  const xmlChar* local = xmlTextReaderConstLocalName(r);
  return local != nullptr && std::strcmp(reinterpret_cast<const char*>(local), name) == 0;
}

}  // namespace

bool streamElements(os::ZipEntryStream& part, int depth, const char* parent, const char* name,
                    const std::function<bool(xmlNodePtr)>& visit) {
  // No network, no entities substituted, no outside DTD loaded: the part comes from outside.
  std::unique_ptr<xmlTextReader, ReaderFree> reader(
      xmlReaderForIO(readPart, nullptr, &part, "part.xml", nullptr,
                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (reader == nullptr) return false;
  xmlTextReaderPtr r = reader.get();
  bool underParent = depth == 0;  // the element last opened one level up is `parent`
  bool sawRoot = false;
  int step = xmlTextReaderRead(r);
  while (step == 1) {
    if (xmlTextReaderNodeType(r) == XML_READER_TYPE_ELEMENT) {
      sawRoot = true;
      const int at = xmlTextReaderDepth(r);
      if (at == depth - 1) underParent = parent == nullptr || localNameIs(r, parent);
      if (at == depth && underParent && localNameIs(r, name)) {
        xmlNodePtr node = xmlTextReaderExpand(r);
        if (node == nullptr) return false;
        if (!visit(node)) return true;
        step = xmlTextReaderNext(r);  // past the subtree, which the reader then frees
        continue;
      }
    }
    step = xmlTextReaderRead(r);
  }
  return step == 0 && sawRoot;
}

}  // namespace transfer
