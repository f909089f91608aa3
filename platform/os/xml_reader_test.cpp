// The XML reader, the same cases on Linux (libxml2) and under Wine (XmlLite): what both give must
// be the same, whatever the size of the pieces the bytes come in.
#include "platform/os/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/xml_tree.h"

namespace os {
namespace {

// Writes a name as prefix:local{uri}, each part only when present: prefix "a", local "r" and uri
// "urn:a" give "a:r{urn:a}", while "y" with neither gives just "y". This is how the first case
// shows that an unprefixed attribute takes no namespace, even under a default one.
std::string qualified(const std::string& prefix, const std::string& local, const std::string& uri) {
  return (prefix.empty() ? "" : prefix + ":") + local + (uri.empty() ? "" : "{" + uri + "}");
}

// The nodes the reader gives, one per line: <name{uri}@depth attr{uri}=value>, [text]@depth,
// </name>@depth; the failure's text last when the read failed.
std::string nodes(XmlReader& reader) {
  // Drains the reader: next() turns false both at the document's end and on a failure, so failed()
  // is checked only after the loop.
  std::string out;
  while (reader.next()) {
    switch (reader.kind()) {
      case XmlNodeKind::Element:
        out += "<" + qualified(reader.prefix(), reader.localName(), reader.namespaceUri()) + "@" +
               std::to_string(reader.depth());
        for (const XmlAttribute& a : reader.attributes())
          out += " " + qualified(a.prefix, a.localName, a.namespaceUri) + "=" + a.value;
        out += ">\n";
        break;
      case XmlNodeKind::Text:
        out += "[" + reader.text() + "]@" + std::to_string(reader.depth()) + "\n";
        break;
      case XmlNodeKind::EndElement:
        out += "</" + qualified(reader.prefix(), reader.localName(), reader.namespaceUri()) + ">@" +
               std::to_string(reader.depth()) + "\n";
        break;
    }
  }
  // The failure text gets no newline and a clean end adds nothing, so an expected string ends
  // either with the root's closing line or with the failure's words.
  if (reader.failed()) out += "FAILED: " + reader.failure().message;
  return out;
}

// The failure's line of what nodes() gave (all of it when the read did not fail): how far each
// parser reads before it stops differs, so the nodes given before a failure are not compared.
std::string failureOf(const std::string& read) {
  // Without a failure the whole output is returned, so a document that reads when it should be
  // refused shows all its nodes in the mismatch.
  const std::size_t at = read.find("FAILED: ");
  return at == std::string::npos ? read : read.substr(at);
}

// The pieces the bytes are handed out in: single bytes split every multi-byte character.
const std::size_t kPieces[] = {1, 2, 3, 5, 64 * 1024};

// One document and what nodes() must give for it; `what` names the case in the message of any
// expectation that fails.
struct ReadCase {
  const char* what;
  std::string document;
  std::string expected;
};

// Each case is read once per size in kPieces. At 1, every tag, reference and multi-byte character
// is split across calls to the source; at 64 KiB each document arrives in a single call. The
// output must not change.
TEST(XmlReader, NodesAreTheSameWhateverThePieces) {
  const ReadCase cases[] = {
      {"namespaces, prefixes, a default namespace and namespace declarations left out",
       R"(<a:r xmlns:a="urn:a" xmlns="urn:d" a:x="1" y="2"><c/><a:c xml:lang="pt"/></a:r>)",
       "<a:r{urn:a}@0 a:x{urn:a}=1 y=2>\n<c{urn:d}@1>\n</c{urn:d}>@1\n<a:c{urn:a}@1 "
       "xml:lang{http://www.w3.org/XML/1998/namespace}=pt>\n</a:c{urn:a}>@1\n</a:r{urn:a}>@0\n"},
      {"entities and character references in texts and attribute values",
       "<r v=\"&lt;&amp;&#x41;&quot;&#38;#38;\">&lt;&gt;&amp;&apos;&quot;&#0065;&#xe7;&#x20AC;</r>",
       "<r@0 v=<&A\"&#38;>\n[<>&'\"A\xC3\xA7\xE2\x82\xAC]@1\n</r>@0\n"},
      {"CDATA as text, merged with the texts around it across a comment and a PI",
       "<r>a<![CDATA[<b>&amp;]]>c<!-- x -->d<?pi x?>e<i/>f</r>",
       "<r@0>\n[a<b>&amp;cde]@1\n<i@1>\n</i>@1\n[f]@1\n</r>@0\n"},
      {"white space inside kept, around the root dropped; a declaration, a comment and a BOM",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!-- c -->\n<r>\n <a> x "
       "</a>\n</r>\n",
       "<r@0>\n[\n ]@1\n<a@1>\n[ x ]@2\n</a>@1\n[\n]@1\n</r>@0\n"},
      {"references inside comments, CDATA and processing instructions are no references",
       "<r><![CDATA[&x;]]><!-- &y; --><?p &z;?>&#x26;w;</r>", "<r@0>\n[&x;&w;]@1\n</r>@0\n"},
      {"UTF-8 of two, three and four bytes, in names and values too",
       "<ra\xC3\xA7\xC3\xA3o n=\"\xE2\x82\xAC\">\xC3\x87\xE2\x82\xAC\xF0\x9F\x98\x80</ra\xC3\xA7\xC3\xA3o>",
       "<ra\xC3\xA7\xC3\xA3o@0 "
       "n=\xE2\x82\xAC>\n[\xC3\x87\xE2\x82\xAC\xF0\x9F\x98\x80]@1\n</ra\xC3\xA7\xC3\xA3o>@0\n"},
      {"a declared ISO-8859-1 document read into UTF-8",
       "<?xml version='1.0' encoding='iso-8859-1'?><r a=\"\xE9\">A\xC7\xC3O \xFC</r>",
       "<r@0 a=\xC3\xA9>\n[A\xC3\x87\xC3\x83O \xC3\xBC]@1\n</r>@0\n"},
      {"a declared windows-1252 document: its 0x80 is the euro sign",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>\x80 \x93x\x94 \xE7</r>",
       "<r@0>\n[\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC3\xA7]@1\n</r>@0\n"},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t piece : kPieces) {
      // A fresh reader for each size; c.document, which the source views, lives through the whole
      // loop.
      XmlReader reader(xmlSourceOf(c.document, piece));
      EXPECT_EQ(nodes(reader), c.expected) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(XmlReader, TheEncodingReadIsToldAndAnUndeclaredOneCanBeLatin1) {
  const std::string undeclared = "<r>\xC7</r>";
  XmlOptions latin1;
  latin1.undeclaredEncoding = XmlEncoding::Latin1;
  // With Latin1 asked for and no declaration, the byte 0xC7 is taken as a Latin-1 character and
  // handed out as its UTF-8 form C3 87.
  XmlReader asked(xmlSourceOf(undeclared), latin1);
  EXPECT_EQ(nodes(asked), "<r@0>\n[\xC3\x87]@1\n</r>@0\n");
  EXPECT_EQ(asked.encoding(), XmlEncoding::Latin1);
  // A declaration wins over what the caller asks for.
  XmlReader declared(xmlSourceOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xC3\x87</r>"), latin1);
  // The declared UTF-8 wins over the Latin1 option: the bytes C3 87 pass through as they are
  // instead of being read as two Latin-1 characters, and encoding() reports Utf8.
  EXPECT_EQ(nodes(declared), "<r@0>\n[\xC3\x87]@1\n</r>@0\n");
  EXPECT_EQ(declared.encoding(), XmlEncoding::Utf8);
  // With the default options the lone byte 0xC7, a lead byte followed by '<', is no UTF-8, so the
  // read fails; encoding() still reports Utf8 after the failure.
  XmlReader plain(xmlSourceOf(undeclared));
  EXPECT_EQ(nodes(plain), "FAILED: the document's bytes are not UTF-8");
  EXPECT_EQ(plain.encoding(), XmlEncoding::Utf8);
}

// What the reader itself refuses, told in its own words on both systems.
TEST(XmlReader, HostileAndUnreadableDocumentsAreRefusedInTheReadersWords) {
  // Ten entities, each of l1 to l9 made of ten references to the one before, so l9 would expand to
  // 10^9 copies of "lol". The reader must refuse the DOCTYPE before expanding anything.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><l>&l9;</l>";
  // deep opens and closes 257 elements, one over the default maxDepth of 256. deepEnough gets its
  // 256 openings now and its closings only after the refused cases, where it is read as a whole.
  std::string deep, deepEnough;
  for (int i = 0; i < 257; ++i) deep += "<a>";
  for (int i = 0; i < 257; ++i) deep += "</a>";
  for (int i = 0; i < 256; ++i) deepEnough += "<a>";
  const ReadCase cases[] = {
      {"entity expansion", laughs, "FAILED: document type declarations (DTD) are refused"},
      {"an external entity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>",
       "FAILED: document type declarations (DTD) are refused"},
      {"an outside DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>",
       "FAILED: document type declarations (DTD) are refused"},
      {"an entity no one declared, in a text", "<r>&amp;&x;</r>", "FAILED: the entity &x; is not defined"},
      {"and in an attribute value", "<r a='&lt;&x;'/>", "FAILED: the entity &x; is not defined"},
      {"a reference without its end", "<r>&" + std::string(100, 'a') + "</r>",
       "FAILED: an entity reference without its ';'"},
      {"a document cut short", "<r><a>", "FAILED: the document ends inside an element"},
      {"one cut inside a tag", "<r><a b=\"1", "FAILED: the document ends inside its markup"},
      {"nothing but white space and a comment", " \n<!-- <a> -->\n", "FAILED: the document holds no element"},
      {"no markup at all", "hello", "FAILED: the document holds no element"},
      {"a control character", "<r>\x01</r>", "FAILED: a control character (1) that XML does not allow"},
      {"a character reference to one", "<r>&#0;</r>",
       "FAILED: the character reference &#0; names no character XML allows"},
      {"a character reference past the last character", "<r a=\"&#x110000;\"/>",
       "FAILED: the character reference &#x110000; names no character XML allows"},
      {"a character reference to a surrogate", "<r>&#xD800;</r>",
       "FAILED: the character reference &#xD800; names no character XML allows"},
      {"nested deeper than the limit", deep, "FAILED: elements nested deeper than 256"},
      {"bytes that are no UTF-8", "<r>\xE2\x82</r>", "FAILED: the document's bytes are not UTF-8"},
      {"an overlong UTF-8 form", "<r>\xC0\xAF</r>", "FAILED: the document's bytes are not UTF-8"},
      {"a UTF-16 byte-order mark", "\xFF\xFE<\0r\0/\0>\0",
       "FAILED: UTF-16 and UTF-32 documents are not read"},
      {"an encoding not read", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r/>",
       "FAILED: documents in the encoding Shift_JIS are not read"},
      {"a declaration of another version", "<?xml version=\"2.0\"?><r/>",
       "FAILED: the XML declaration is not well-formed"},
      {"a declaration without a version", "<?xml encoding=\"UTF-8\"?><r/>",
       "FAILED: the XML declaration is not well-formed"},
  };
  for (const ReadCase& c : cases) {
    // Sizes 1, 7 and 64 KiB: a 7-byte piece cuts markup such as "<!DOCTYPE" or "&#x110000;" at
    // points that single bytes and whole reads do not.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64 * 1024}}) {
      XmlReader reader(xmlSourceOf(c.document, piece));
      EXPECT_EQ(failureOf(nodes(reader)), c.expected) << c.what << ", pieces of " << piece;
      // Code 0 marks what the reader refuses itself, as opposed to a parser's own number in the
      // not-well-formed test below.
      EXPECT_EQ(reader.failure().code, 0) << c.what;
    }
  }
  // At the limit itself the document is read.
  for (int i = 0; i < 256; ++i) deepEnough += "</a>";
  // Read whole with the default limit: 256 elements open at once, the innermost at depth 255, is
  // exactly the limit and must give a root.
  XmlDocumentRead atLimit = readXmlDocument(xmlSourceOf(deepEnough));
  EXPECT_NE(atLimit.root, nullptr) << atLimit.failure.message;
}

// The checks before the parser pass over the characters that mean nothing to the markup at
// once: a run of them must still end a run of closing characters, or a near-close would be taken
// for the close and a reference-looking text inside be refused.
TEST(XmlReader, NearClosesOfCommentsCdataAndInstructionsKeepWhatFollowsInside) {
  // "-a->", "]a]>", "]] >", "?a>" and "? >" each look near a close but are none. Everything up to
  // the real close stays inside, so the &x; and &y; there are never read as references; only the
  // CDATA's content comes out, as text.
  const ReadCase cases[] = {
      {"a comment", "<r><!-- -a-> &x; - ->&y; --></r>", "<r@0>\n</r>@0\n"},
      {"a CDATA section", "<r><![CDATA[ ]a]> &x; ]] >]]></r>", "<r@0>\n[ ]a]> &x; ]] >]@1\n</r>@0\n"},
      {"a processing instruction", "<r><?p ?a> &x; ? >?></r>", "<r@0>\n</r>@0\n"},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t piece : kPieces) {
      XmlReader reader(xmlSourceOf(c.document, piece));
      EXPECT_EQ(nodes(reader), c.expected) << c.what << ", pieces of " << piece;
    }
  }
}

TEST(XmlReader, TextsAndAttributeValuesOverTheLimitAreRefused) {
  XmlOptions small;
  // Ten bytes, so "0123456789" is exactly at the limit and one more character is over it.
  small.maxTextBytes = 10;
  // In the refused texts the Element line comes out before the failure, the text being checked
  // only when it is handed out. CDATA counts once merged, 6 + 5 = 11 bytes. An over-long attribute
  // value fails before its element is given, so nothing precedes the failure.
  const ReadCase cases[] = {
      {"a text at the limit", "<r>0123456789</r>", "<r@0>\n[0123456789]@1\n</r>@0\n"},
      {"a text over it", "<r>0123456789A</r>", "<r@0>\nFAILED: a text longer than 10 bytes"},
      {"a text over it only once its CDATA is merged", "<r>012345<![CDATA[6789A]]></r>",
       "<r@0>\nFAILED: a text longer than 10 bytes"},
      {"an attribute value over it", "<r a=\"0123456789A\"/>", "FAILED: a text longer than 10 bytes"},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{64 * 1024}}) {
      XmlReader reader(xmlSourceOf(c.document, piece), small);
      EXPECT_EQ(nodes(reader), c.expected) << c.what << ", pieces of " << piece;
    }
  }
}

// Documents that are not well-formed: the parser's own number and words (which differ between
// the two parsers).
TEST(XmlReader, DocumentsThatAreNotWellFormedFailWithTheParsersNumber) {
  // Only the documents are listed: the two parsers' numbers and words differ, so the test checks
  // just that a failure comes with a positive number and some message.
  const std::pair<const char*, std::string> cases[] = {
      {"an ending tag that does not match", "<r><a>1</b></r>"},
      {"an undeclared namespace prefix", "<r><p:a/></r>"},
      {"an undeclared prefix on an attribute", "<r p:a=\"1\"/>"},
      {"an attribute written twice", "<r a=\"1\" a=\"2\"/>"},
      {"a second root", "<r/><s/>"},
      {"text after the root", "<r/>x"},
      {"a '<' in an attribute value", "<r a=\"<\"/>"},
      {"a processing instruction named xml after the start", "<r><?xml version=\"1.0\"?></r>"},
  };
  for (const auto& [what, document] : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{64 * 1024}}) {
      XmlReader reader(xmlSourceOf(document, piece));
      // How far each parser reads before it finds the fault differs; the failure does not.
      const std::string got = nodes(reader);
      // ASSERT_TRUE returns from the whole test, so a document that reads cleanly stops the
      // remaining cases and sizes too.
      ASSERT_TRUE(reader.failed()) << what << ": " << got;
      // A positive code tells a parser's failure apart from the reader's own refusals, which carry
      // 0.
      EXPECT_GT(reader.failure().code, 0) << what << ": " << reader.failure().message;
      EXPECT_FALSE(reader.failure().message.empty()) << what;
      // After a failure next() must stay false, as the header promises for every later call.
      EXPECT_FALSE(reader.next()) << what;  // and stays failed
    }
  }
}

TEST(XmlReader, ASourceThatFailsIsReportedInItsOwnWords) {
  const std::string head = "<r><a>123";
  std::size_t calls = 0;
  // The reader calls the source with its own buffer size. calls is captured by reference, so the
  // second call, and any later one, returns the error.
  XmlReader reader([&](char* buffer, std::size_t size) -> rt::Result<std::size_t> {
    if (calls++ > 0) return rt::Status::error(rt::Status::Kind::Corruption, 0, "entry damaged");
    // min guards a buffer smaller than the head: then only part of it is given before the error
    // comes.
    const std::size_t n = std::min(size, head.size());
    head.copy(buffer, n);
    return n;
  });
  // The head "<r><a>123" is cut inside an element, yet the source's message, not the reader's
  // cut-short failure, must be the one reported, with code 0.
  EXPECT_EQ(failureOf(nodes(reader)), "FAILED: entry damaged");
  EXPECT_EQ(reader.failure().code, 0);
}

TEST(XmlTree, ADocumentReadWholeAndItsLookUps) {
  // Pieces of 3 split names such as "w:doc" and the namespace declaration across calls.
  XmlDocumentRead read = readXmlDocument(
      xmlSourceOf("<w:doc xmlns:w=\"urn:w\"><w:p w:id=\"1\">one <w:b>two</w:b> three</w:p><w:p>four</w:p>"
                  "<q id=\"2\"/></w:doc>",
                  3));
  ASSERT_NE(read.root, nullptr) << read.failure.message;
  const XmlElement& doc = *read.root;
  EXPECT_EQ(doc.localName + "|" + doc.prefix + "|" + doc.namespaceUri, "doc|w|urn:w");
  // Three children, both w:p and q, with no text among them, since the document has no characters
  // between those tags.
  ASSERT_EQ(doc.children.size(), 3u);
  // child() matches the local name only, ignoring prefix and namespace, and returns the first
  // match, the p with id 1.
  const XmlElement* p = doc.child("p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(*p->attribute("id"), "1");
  EXPECT_EQ(p->attribute("none"), nullptr);
  // text() joins only the direct text children: "one " and " three" give two spaces where the b
  // element stood.
  EXPECT_EQ(p->text(), "one  three");
  // content() goes depth-first through all descendants' texts, so b's "two" fills the gap; on the
  // root it adds the second p's "four".
  EXPECT_EQ(p->content(), "one two three");
  EXPECT_EQ(doc.content(), "one two threefour");
  EXPECT_EQ(*doc.child("q")->attribute("id"), "2");
  EXPECT_EQ(doc.child("b"), nullptr);  // children only, not descendants

  // The end tag </b> does not match <a>: the parser fails, so no root is kept and the code is the
  // parser's, above 0.
  XmlDocumentRead bad = readXmlDocument(xmlSourceOf("<r><a></b></r>"));
  EXPECT_EQ(bad.root, nullptr);
  EXPECT_GT(bad.failure.code, 0);
}

// An element as text: <name a=v>[text]<child></child></name>.
std::string shape(const XmlElement& e) {
  std::string out = "<" + e.localName;
  for (const XmlAttribute& a : e.attributes) out += " " + a.localName + "=" + a.value;
  out += ">";
  // Elements recurse and texts appear bracketed, so any child or attribute left over from an
  // earlier row would show in the string.
  for (const XmlChild& c : e.children) out += c.isElement() ? shape(*c.element) : "[" + c.text + "]";
  return out + "</" + e.localName + ">";
}

// The rows of a sheet are read into one element, one after the other: nothing of a row may be
// left in the next, whatever its shape (fewer children or attributes, a text where an element
// was, an element where a text was).
TEST(XmlTree, ElementsReadOneAfterTheOtherIntoOneKeepNothingOfTheLast) {
  // The rows shrink and change shape. The second has fewer attributes and no children, the third
  // puts a text where the first had the element c, and the fourth puts an element where the third
  // had a text.
  const std::string document =
      "<rows><row n=\"1\" x=\"a\"><c>1</c><c><v>2</v></c>tail</row><row n=\"2\"/><row>only text</row>"
      "<row m=\"3\"><c><v>4</v><w/></c><d/></row></rows>";
  const std::vector<std::string> expected = {
      "<row n=1 x=a><c>[1]</c><c><v>[2]</v></c>[tail]</row>",
      "<row n=2></row>",
      "<row>[only text]</row>",
      "<row m=3><c><v>[4]</v><w></w></c><d></d></row>",
  };
  for (std::size_t piece : kPieces) {
    XmlReader reader(xmlSourceOf(document, piece));
    // One element serves all rows of a size, so each readXmlElement fills over the previous row's
    // children.
    XmlElement row;
    std::vector<std::string> rows;
    while (reader.next())
      if (reader.kind() == XmlNodeKind::Element && reader.depth() == 1) {
        ASSERT_TRUE(readXmlElement(reader, row)) << reader.failure().message;
        rows.push_back(shape(row));
      }
    // A clean end of the document: next() false with no failure.
    EXPECT_FALSE(reader.failed()) << reader.failure().message;
    EXPECT_EQ(rows, expected) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace os
