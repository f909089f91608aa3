// The system's XML parser under os::XmlReader (xml_parser_posix.cpp on libxml2,
// xml_parser_win32.cpp on XmlLite). It reads UTF-8 without a byte-order mark or XML declaration
// (the reader has taken those off and turned other encodings into UTF-8), and hands out the
// nodes as the parser sees them; the reader merges the texts, counts the depth and applies the
// limits, so both systems give the same results.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/xml_reader.h"

namespace os::detail {

// Up to `size` bytes into `buffer`: the count, 0 at the end, -1 when the bytes cannot be read
// (the reader knows why and reports that instead of what the parser then says).
using XmlParserInput = std::function<long(char* buffer, std::size_t size)>;

struct XmlParsedNode {
  enum class Kind { Element, Text, EndElement, DocumentType, Other };
  Kind kind = Kind::Other;
  std::string localName, prefix, namespaceUri;  // of an element
  std::vector<XmlAttribute> attributes;         // of an element, namespace declarations left out
  bool empty = false;                           // an element written <a/>
  std::string text;                             // of a text, CDATA or white space
};

class XmlParser {
 public:
  virtual ~XmlParser() = default;
  // The next node, handed out where the parser keeps it (a long sheet is millions of nodes: none is
  // copied on its way out). Its fields that do not belong to its kind are left as they were. It is
  // the caller's until the next call, which may write over it: the caller may take its storage
  // (swap a text out) but keeps no pointer into it. Null at the end of the document
  // (`failure.message` left empty) or when the document is not well-formed (`failure` filled in).
  virtual XmlParsedNode* next(XmlFailure& failure) = 0;
};

// A parser reading from `input`; null with `failure` filled in when none can be made.
std::unique_ptr<XmlParser> openXmlParser(XmlParserInput input, XmlFailure& failure);

// Deeper than this no parser is asked to go (the reader's limit is kept below it).
inline constexpr int kXmlParserMaxDepth = 2048;

}  // namespace os::detail
