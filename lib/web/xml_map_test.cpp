/*
 * Checks XMLTOHASH and NODETOHASH against the map shape described in xml_map.h, each test in a
 * temporary folder of its own so that ERRO.LOG can be read back or shown absent. Small helpers
 * walk the maps: `at` fails with the missing key's name, while `texts` and `keys` turn lists and
 * key orders into strings for comparison. The cases cover repeated leaves, a namespaced SOAP-like
 * reply, attributes, a parent after a leaf of the same name, parse failures and blank text,
 * refused DTDs, single-byte texts, calls by name, and hostile or randomly mutated inputs that must
 * still give a map.
 */
#include "lib/web/xml_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "lib/ui/screen_fixture_for_tests.h"
#include "platform/runtime/registry.h"
#include "tests/support/temp_dir.h"

namespace web {
namespace {

// A data folder of its own (ERRO.LOG lands there) and a memory screen.
class XmlMapTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  // Declared after dir_, so the folder exists before the change of directory; members are
  // destroyed in reverse order, so cd_ ends before the folder is removed.
  testsupport::ScopedChdir cd_{dir_.path()};
  // Gives "" when nothing was logged, so tests assert an empty log by comparing with "".
  std::string errorLog() const {
    return std::filesystem::exists(dir_ / "ERRO.LOG") ? testsupport::readFile(dir_ / "ERRO.LOG") : "";
  }
};

// Throws rather than dereferencing a missing entry, so a map of the wrong shape fails the test
// with the key that was not found.
const rt::Value& at(const rt::Value& hash, const rt::Value& key) {
  if (!hash.isHash())
    throw std::runtime_error("not a hash at key " + (key.isText() ? key.text() : std::string("#")));
  const rt::Value* v = hash.hsh().find(key);
  if (v == nullptr)
    throw std::runtime_error("no key " + (key.isText() ? key.text() : std::to_string(key.asInt())));
  return *v;
}
std::vector<std::string> texts(const rt::Value& list) {
  std::vector<std::string> out;
  for (const rt::Value& v : list.arr())
    out.push_back(v.isText() ? v.text() : "<" + std::string(1, v.typeLetter()) + ">");
  return out;
}
std::vector<std::string> keys(const rt::Value& hash) {
  std::vector<std::string> out;
  for (auto& [k, _] : hash.hsh().entries()) out.push_back(k.isText() ? k.text() : std::to_string(k.asInt()));
  return out;
}

TEST_F(XmlMapTest, RepeatedLeavesKeepTheFirstTextAndListAll) {
  ui::testing::ScreenFixture screen;
  // ITEM "1" is added, then ITEM "2" makes ITEMS ["1","2"], NOME comes next, and ITEM "3" is
  // pushed onto ITEMS; keys keep first-insertion order: ITEM, ITEMS, NOME.
  rt::Value m = xmlToMap("<LISTA><ITEM>1</ITEM><ITEM>2</ITEM><nome>x</nome><ITEM>3</ITEM></LISTA>");
  const rt::Value& children = at(at(m, "LISTA"), 1);
  EXPECT_EQ(keys(children), (std::vector<std::string>{"ITEM", "ITEMS", "NOME"}));
  EXPECT_EQ(at(children, "ITEM").text(), "1");
  EXPECT_EQ(texts(at(children, "ITEMS")), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(at(children, "NOME").text(), "x");
  EXPECT_EQ(errorLog(), "");
}

TEST_F(XmlMapTest, RateServiceReplyShapeWithDeclarationAndNamespaces) {
  ui::testing::ScreenFixture screen;
  const char* reply = R"(<?xml version="1.0" encoding="utf-8"?>
<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">
  <soap:Body>
    <Taxas>
      <Taxa><codigo>220</codigo><taxaFiscal>5,1234</taxaFiscal></Taxa>
      <Taxa><codigo>978</codigo><taxaFiscal>5,9876</taxaFiscal></Taxa>
    </Taxas>
  </soap:Body>
</soap:Envelope>)";
  rt::Value m = xmlToMap(reply);
  // Each element with child elements is a numbered map, so the path alternates name and 1; the
  // "soap:" prefix stays in the upper-cased key.
  const rt::Value& taxas = at(at(at(at(at(at(m, "SOAP:ENVELOPE"), 1), "SOAP:BODY"), 1), "TAXAS"), 1);
  const rt::Value& taxa = at(taxas, "TAXA");
  // Two Taxa siblings with children share one key, numbered 1 and 2 in document order.
  EXPECT_EQ(keys(taxa), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(at(at(taxa, 1), "CODIGO").text(), "220");
  EXPECT_EQ(at(at(taxa, 2), "TAXAFISCAL").text(), "5,9876");
}

TEST_F(XmlMapTest, AttributesOfParentsAlwaysAndOfLeavesWhenAsked) {
  ui::testing::ScreenFixture screen;
  const char* xml = R"(<R v="1"><C id="9">t</C><C id="8">u</C><D>w</D></R>)";
  rt::Value plain = xmlToMap(xml);
  const rt::Value& r = at(at(plain, "R"), 1);
  // ATRIBUTO is set after R's children are mapped, so it comes last; without attributes asked, C's
  // id is dropped and C stays a text.
  EXPECT_EQ(keys(r), (std::vector<std::string>{"C", "CS", "D", "ATRIBUTO"}));
  EXPECT_EQ(at(r, "C").text(), "t");
  EXPECT_EQ(at(at(r, "ATRIBUTO"), "v").text(), "1");

  // With attributes asked, each C leaf becomes {Valor, ATRIBUTO}; the second goes onto CS after a
  // copy of the first.
  rt::Value withAttrs = xmlToMap(xml, true);
  const rt::Value& ra = at(at(withAttrs, "R"), 1);
  EXPECT_EQ(at(at(ra, "C"), "Valor").text(), "t");
  EXPECT_EQ(at(at(at(ra, "C"), "ATRIBUTO"), "id").text(), "9");
  const rt::Value& cs = at(ra, "CS");
  ASSERT_EQ(cs.arr().size(), 2u);
  EXPECT_EQ(at(cs.arr()[1], "Valor").text(), "u");
  EXPECT_EQ(at(at(cs.arr()[1], "ATRIBUTO"), "id").text(), "8");
  EXPECT_EQ(at(ra, "D").text(), "w");  // a leaf without attributes stays a text
}

TEST_F(XmlMapTest, ParentAfterLeafOfTheSameNameIsKept) {
  ui::testing::ScreenFixture screen;
  // The second P has children while P already holds the text "text", so both go to PS: ["text", {X
  // -> "2"}].
  rt::Value m = xmlToMap("<R><P>text</P><P><x>2</x></P></R>");
  const rt::Value& r = at(at(m, "R"), 1);
  EXPECT_EQ(at(r, "P").text(), "text");
  const rt::Value& ps = at(r, "PS");
  ASSERT_EQ(ps.arr().size(), 2u);
  EXPECT_EQ(at(ps.arr()[1], "X").text(), "2");
}

TEST_F(XmlMapTest, ParseFailureIsLoggedAndShownForFifteenSeconds) {
  ui::testing::ScreenFixture screen;
  // The closing tag does not match; the status reported is the reader's number when above 1, else
  // 2, so "Erro nr. 1-" never appears.
  rt::Value m = xmlToMap("<a><b>1</a>");
  EXPECT_TRUE(m.isHash());
  EXPECT_EQ(m.hsh().size(), 0u);
  std::string log = errorLog();
  EXPECT_NE(log.find("Erro nr. "), std::string::npos) << log;
  EXPECT_NE(log.find(" ao ler xml"), std::string::npos) << log;
  EXPECT_EQ(log.find("Erro nr. 1-"), std::string::npos) << log;
  // The memory screen's clock advances while the alert waits, so 15000 milliseconds shows the
  // alert closed on its own.
  EXPECT_GE(screen.backend().clock(), 15000);  // the alert waited its 15 seconds, then closed
}

TEST_F(XmlMapTest, BlankTextShowsTheReadAlert) {
  ui::testing::ScreenFixture screen("`\x1b");
  screen.snapshotOnKey();
  // A blank text skips parsing entirely: nothing is logged, and since there is no element the read
  // alert shows the trimmed, empty text.
  rt::Value m = xmlToMap("   ");
  EXPECT_EQ(m.hsh().size(), 0u);
  EXPECT_NE(screen.snapshotText().find("Ao ler string xml: \"\""), std::string::npos)
      << screen.snapshotText();
  EXPECT_EQ(errorLog(), "");
}

// A document type declaration is refused whole: no entity of the document's own is expanded
// and no file is read through one; the predefined entities and character references are text.
TEST_F(XmlMapTest, NoEntityIsLoadedOrExpanded) {
  ui::testing::ScreenFixture screen;
  testsupport::writeFile(dir_ / "secret.txt", "SECRET");
  // The whole document is refused at its DOCTYPE, so the entity naming secret.txt is never
  // resolved and SECRET cannot reach the log.
  const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" +
                               (dir_ / "secret.txt").string() + "\">]><r><a>&x;</a><b>&amp;&#65;</b></r>";
  rt::Value m = xmlToMap(external);
  ASSERT_TRUE(m.isHash());
  EXPECT_EQ(m.hsh().size(), 0u);
  const std::string refused = "Erro nr. 2-document type declarations (DTD) are refused ao ler xml";
  EXPECT_NE(errorLog().find(refused), std::string::npos) << errorLog();
  EXPECT_EQ(errorLog().find("SECRET"), std::string::npos);

  // Each entity l1 to l9 holds ten references to the one before, so &l9; would expand to 10^9
  // copies of "lol"; refusing the DTD leaves an empty map.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i < 10; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string() + "&l" + std::to_string(i - 1) +
              ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) +
              ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) +
              ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) + ";&l" + std::to_string(i - 1) +
              ";\">";
  laughs += "]><l><a>&l9;</a></l>";
  rt::Value lol = xmlToMap(laughs);
  ASSERT_TRUE(lol.isHash());
  EXPECT_EQ(lol.hsh().size(), 0u);

  rt::Value plain = xmlToMap("<r><b>&amp;&#65;&lt;</b></r>");
  EXPECT_EQ(at(at(at(plain, "R"), 1), "B").text(),
            "&A<");  // predefined and character references are plain text
}

TEST_F(XmlMapTest, SingleByteTextsKeepTheirBytes) {
  ui::testing::ScreenFixture screen;
  // These bytes are not valid UTF-8 and no encoding is declared, so the text is read as Latin-1
  // and its texts are turned back into the same bytes.
  const std::string cp850 = "AÇÃO ü"_cp850;
  rt::Value m = xmlToMap("<r><a>" + cp850 + "</a></r>");
  EXPECT_EQ(at(at(at(m, "R"), 1), "A").text(), cp850);
  rt::Value latin = xmlToMap("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a>\xC7\xC3O</a></r>");
  EXPECT_EQ(at(at(at(latin, "R"), 1), "A").text(), "\xC7\xC3O");
  // Valid UTF-8 is left as UTF-8 bytes, unchanged.
  rt::Value utf8 = xmlToMap("<r><a>A\xC3\x87\xC3\x83O</a></r>");
  EXPECT_EQ(at(at(at(utf8, "R"), 1), "A").text(), "A\xC3\x87\xC3\x83O");
  EXPECT_EQ(errorLog(), "");
}

TEST_F(XmlMapTest, NodeToHashByNameOnAReaderNode) {
  XmlDocument doc = XmlDocument::parse("<r><a>1</a><b x=\"y\">2</b></r>");
  ASSERT_EQ(doc.status(), 1);
  // Called by name, NODETOHASH needs an XmlNodeObject; here it wraps <a>, the first child of r, so
  // the map covers a and its sibling b.
  rt::Value node(rt::ObjectRef(std::make_shared<XmlNodeObject>(doc.firstElement().firstChild())));
  rt::Value m = rt::registry().call("NODETOHASH", {node, rt::Value(true)});
  EXPECT_EQ(keys(m), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(at(at(m, "B"), "Valor").text(), "2");
  // Any argument that is not an XmlNodeObject gives an empty map.
  EXPECT_EQ(rt::registry().call("NODETOHASH", {rt::Value("not a node")}).hsh().size(), 0u);
  rt::Value byName = rt::registry().call("XMLTOHASH", {rt::Value("<r><a>1</a></r>")});
  EXPECT_EQ(at(at(at(byName, "R"), 1), "A").text(), "1");
}

// Malformed, deeply nested and huge inputs give a map (empty on failure), never a crash.
TEST_F(XmlMapTest, FuzzHostileInputs) {
  ui::testing::ScreenFixture screen;
  std::string deep;
  // Opens 5000 <a> elements and closes none, far past the reader's nesting limit of 256.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  std::string manyNames = "<r>";
  // 50000 differently named siblings exercise SiblingMap's key index, which keeps each lookup from
  // scanning the whole run.
  for (int i = 0; i < 50000; ++i) manyNames += "<n" + std::to_string(i) + ">x</n" + std::to_string(i) + ">";
  manyNames += "</r>";
  std::string manySame = "<r>";
  for (int i = 0; i < 50000; ++i) manySame += "<i>" + std::to_string(i) + "</i>";
  manySame += "</r>";
  std::vector<std::string> inputs = {
      deep,
      deep + "x" + std::string(5000 * 4, ' '),
      manyNames,
      manySame,
      "<r>" + std::string(1 << 22, 'x') + "</r>",
      std::string("<r>\0</r>", 8),
      "<",
      "<?xml?>",
      "<!---->",
      "<r><![CDATA[ a ]]></r>",
      "<r a='1' a='2'/>",
      "<a:b>1</a:b>",
      "\xEF\xBB\xBF<r/>",
  };
  // A fixed seed makes the 400 mutations repeatable; each input gets one to four edits: a random
  // byte, an erasure of one to four bytes, or an inserted markup character.
  std::mt19937 rng(99);
  const std::string seed = R"(<?xml version="1.0"?><R v="1"><C id="9">t</C><C>u</C><P><x>2</x></P></R>)";
  for (int i = 0; i < 400; ++i) {
    std::string s = seed;
    for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n && !s.empty(); ++k) {
      std::size_t pos = rng() % s.size();
      switch (rng() % 3) {
        case 0:
          s[pos] = static_cast<char>(rng() % 256);
          break;
        case 1:
          s.erase(pos, 1 + rng() % 4);
          break;
        default:
          s.insert(pos, 1, "<>/=\"&;![]"[rng() % 10]);
          break;
      }
    }
    inputs.push_back(std::move(s));
  }
  for (const std::string& in : inputs) {
    // Whether attributes are asked for is also drawn from the generator, so both paths meet the
    // hostile inputs.
    rt::Value m = xmlToMap(in, (rng() & 1) != 0);
    ASSERT_TRUE(m.isHash()) << in.substr(0, 80);
  }
  rt::Value same = xmlToMap(manySame);
  // The first <i> keeps I; IS lists all 50000 values in order.
  EXPECT_EQ(at(at(at(same, "R"), 1), "IS").arr().size(), 50000u);
  EXPECT_EQ(xmlToMap(deep).hsh().size(), 0u);  // unclosed: a parse failure
}

}  // namespace
}  // namespace web
