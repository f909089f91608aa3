// Reading an XML document as its bytes arrive, a piece at a time (from a ZIP entry as it
// inflates, from memory), one node after the other: elements with their attributes, the text
// between them, and the ends of elements. libxml2 reads underneath on Linux, XmlLite on Windows;
// both are held to the same results.
//
// The documents come from outside (spreadsheets, web replies), so the reader refuses what a
// hostile document could use: a document type declaration (no DTD, so no entity of the
// document's own and nothing loaded from elsewhere; only the five predefined entities and
// character references are read), elements nested deeper than the limit, a text or attribute
// value longer than the limit. A document that is not well-formed otherwise (namespace prefixes
// included) fails with the parser's own number and text.
//
// Everything handed out is UTF-8. The document is read as UTF-8 unless its XML declaration names
// ISO-8859-1 or windows-1252 (or the caller asks for ISO-8859-1 for a document that names no
// encoding): those bytes are turned into UTF-8 before the parser sees them, the same way on both
// systems. Any other encoding is refused, as are bytes that are no UTF-8 in a UTF-8 document.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/status.h"

namespace os {

// Up to `size` bytes of the document into `buffer`; 0 at its end.
using XmlSource = std::function<rt::Result<std::size_t>(char* buffer, std::size_t size)>;

// A source that hands out the bytes of `text`, which must outlive the reader, in pieces of at
// most `piece` bytes.
XmlSource xmlSourceOf(std::string_view text, std::size_t piece = 64 * 1024);

enum class XmlEncoding { Utf8, Latin1, Windows1252 };

struct XmlOptions {
  // Elements open at once, the root counted.
  int maxDepth = 256;
  // Bytes of one text (all the character data between two tags, CDATA included) or one
  // attribute value, in UTF-8.
  std::size_t maxTextBytes = 10'000'000;
  // How a document that names no encoding in its declaration is read.
  XmlEncoding undeclaredEncoding = XmlEncoding::Utf8;
};

struct XmlFailure {
  // The parser's own number for a document it found not well-formed (libxml2's on Linux, the low
  // word of XmlLite's HRESULT on Windows); 0 for what the reader itself refuses, in the same words
  // on both systems (a document type declaration, a limit, an encoding or bytes not of it, an
  // entity or a character XML does not allow, a document with no element or cut short, a source
  // that failed).
  int code = 0;
  std::string message;
  int line = 0;  // 0 when not known
};

struct XmlAttribute {
  std::string localName;
  std::string prefix;        // "" without one
  std::string namespaceUri;  // "" without one
  std::string value;         // entities and character references resolved
};

enum class XmlNodeKind { Element, Text, EndElement };

class XmlReader {
 public:
  XmlReader(XmlSource source, XmlOptions options = {});
  ~XmlReader();
  XmlReader(XmlReader&&) noexcept;
  XmlReader& operator=(XmlReader&&) noexcept;

  // Moves to the next node. False at the end of the document (failed() false) or when the
  // document cannot be read (failed() true, failure() says why); every later call is false too.
  // An empty element (<a/>) gives its Element and then its EndElement. Comments and processing
  // instructions are skipped, and text outside the root element is not handed out.
  bool next();
  bool failed() const;
  const XmlFailure& failure() const;

  XmlNodeKind kind() const;
  // Of an Element or EndElement: names as the document writes them, without the prefix.
  const std::string& localName() const;
  const std::string& prefix() const;
  const std::string& namespaceUri() const;
  // Of an Element: its attributes in document order, the namespace declarations left out.
  const std::vector<XmlAttribute>& attributes() const;
  // The value of the attribute of that local name; null when the element has none.
  const std::string* attribute(std::string_view localName) const;
  // Of a Text: the character data, entities and character references resolved, CDATA as text.
  const std::string& text() const;
  // Of an Element or EndElement: 0 for the root. Of a Text: the depth of the element holding it
  // plus one.
  int depth() const;

  // The encoding the document was read in (known once next() has been called).
  XmlEncoding encoding() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace os
