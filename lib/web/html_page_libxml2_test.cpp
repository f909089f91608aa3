// The page reader against libxml2's HTML parser, which read the rate page before it: both run
// over the rate page and a table of awkward pages, and the rows the rate reader takes from each
// must be the same. Linux only: it links libxml2, which the Windows build does not have.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/ui/screen_fixture_for_tests.h"
#include "lib/web/customs_rates.h"
#include "lib/web/rate_page_test_support.h"
#include "platform/runtime/text.h"

namespace web {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The name test ignores case through xmlStrcasecmp, and it matches element nodes only, so text and
// comment nodes with any name are never taken.
bool named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}
// Searches depth first in page order: each node is checked before its children and its children
// before its next sibling. The first match found that way is the first such element in the page,
// and null means none exists below or after `node`.
xmlNode* firstElement(xmlNode* node, const char* name) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (named(n, name)) return n;
    if (xmlNode* found = firstElement(n->children, name)) return found;
  }
  return nullptr;
}
// Takes each tr that sits directly under the table or directly under one of its thead, tbody or
// tfoot sections, in page order. It never goes down into a row or a cell, so the rows of a table
// nested inside a cell are not counted as rows of the outer table.
void collectRows(xmlNode* node, std::vector<xmlNode*>& rows) {
  for (xmlNode* n = node; n != nullptr; n = n->next) {
    if (named(n, "tr"))
      rows.push_back(n);
    else if (named(n, "thead") || named(n, "tbody") || named(n, "tfoot"))
      collectRows(n->children, rows);
  }
}

// The rows as the rate reader took them from libxml2's tree: the first table of the body, its
// rows, their td and th cells, each cell's content in code page 850 without CR, LF and tabs.
Rows libxml2Rows(const std::string& html) {
  Rows rows;
  // The deleter frees the tree on every return below. NONET stops any network fetch. NOERROR and
  // NOWARNING keep libxml2 from printing about the broken pages in kPages. RECOVER makes it build
  // a tree from them anyway. The null encoding leaves the choice of encoding to libxml2.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                     HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER),
      xmlFreeDoc);
  // When libxml2 builds no document at all, the page has no rows, the same as a page with no
  // table.
  if (!doc) return rows;
  xmlNode* body = firstElement(xmlDocGetRootElement(doc.get()), "body");
  // firstElement searches the whole body, so a table wrapped in a div still counts. Only the first
  // table is read, as in the "the first table of the body only" page.
  xmlNode* table = body ? firstElement(body->children, "table") : nullptr;
  if (table == nullptr) return rows;
  std::vector<xmlNode*> tableRows;
  collectRows(table->children, tableRows);
  // A row's cells are only its direct td and th children. Text between cells, or a td outside any
  // tr, is not taken from here.
  for (xmlNode* tr : tableRows) {
    std::vector<std::string> cells;
    for (xmlNode* n = tr->children; n != nullptr; n = n->next) {
      if (!named(n, "td") && !named(n, "th")) continue;
      // xmlNodeGetContent joins the text of every node below the cell, so inline markup such as b,
      // span or a adds its text to the cell. The buffer belongs to the caller, hence the xmlFree.
      xmlChar* content = xmlNodeGetContent(n);
      std::string text = content ? rt::utf8ToCp850(reinterpret_cast<const char*>(content)) : std::string();
      xmlFree(content);
      // CR, LF and tab are removed rather than turned into blanks, and the ends are trimmed
      // afterwards: "\n a\tb \n" becomes " ab " and then "ab".
      for (const char* gone : {"\r", "\n", "\t"}) text = rt::replaceAll(text, gone, "");
      cells.push_back(rt::alltrim(text));
    }
    // A row that holds no td or th cell is dropped, so it cannot show up as an empty line in
    // shown().
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

// Turns the array of arrays returned by ratePageRows into the same shape as libxml2Rows, so the
// two readings can be compared as plain strings.
Rows ourRows(const std::string& html) {
  Rows out;
  const rt::Value rows = ratePageRows(html, "");
  for (const rt::Value& row : rows.arr()) {
    std::vector<std::string> cells;
    for (const rt::Value& c : row.arr()) cells.push_back(c.text());
    out.push_back(cells);
  }
  return out;
}

// Each cell goes in brackets and each row on its own line. Empty cells stay visible as "[]", and a
// failure message shows where the two readers split the cells differently.
std::string shown(const Rows& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (const auto& cell : row) out += "[" + cell + "]";
    out += "\n";
  }
  return out;
}

using testing_pages::kRatePage;

struct Page {
  std::string label;
  std::string html;
};

const std::vector<Page> kPages{
    {"the rate page", kRatePage},
    {"empty", ""},
    {"not HTML", "isto n\x84o \x82 html"},
    {"JSON", "{\"Result\":1}"},
    {"no table", "<html><body><p>sem tabela</p></body></html>"},
    {"binary bytes", std::string("\x00\x01\xFF<table", 9)},
    {"rows and cells left open", "<table><tr><td>a<td>b<tr><td>c<th>d</table>"},
    {"sections left open",
     "<table><thead><tr><th>h1<th>h2<tbody><tr><td>1<td>2<tr><td>3<tfoot><tr><td>f</table>"},
    {"sections closed",
     "<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody><tfoot><tr><td>f</td></tr>"
     "</tfoot></table>"},
    {"a table nested in a cell",
     "<table><tr><td>x<table><tr><td>dentro</td></tr></table>y</td><td>z</td></tr><tr><td>2</td></tr></"
     "table>"},
    {"a nested table left open",
     "<body><table><tr><td>a<table><tr><td>b<td>c</table>d</td><td>e</td></tr></table></body>"},
    {"a stray end of cell inside a nested table",
     "<table><tr><td>a<table><tr><td>b</td></td></tr></table>c</td></tr></table>"},
    {"character references",
     "<table><tr><td>&lt;&amp;&gt; &quot;x&quot; &eacute;&ccedil;&atilde; &#233;&#xE7;&#Xe3; &#65;&#66</td>"
     "<td>&amp b &foo; &copy&copy; &nbsp;</td><td>&Eacute;&AElig;&auml;</td></tr></table>"},
    {"comments holding tables",
     "<html><body><!-- <table><tr><td>falsa</td></tr></table> -->"
     "<table><tr><td>verda<!-- </td><td> -->deira</td></tr></table></body></html>"},
    {"a script and a style holding tables",
     "<html><head><script>var t = '<table><tr><td>no script</td></tr></table>';</script>"
     "<style>td:after { content: '</td><table>' }</style></head>"
     "<body><script type=\"text/javascript\">document.write('<table><tr><td>x</td></tr></table>')</script>"
     "<table><tr><td>real</td></tr></table></body></html>"},
    {"upper and mixed case tags",
     "<HTML><BODY><TABLE BORDER=1><TR><TD>A</TD><Td>b</tD></Tr><TR><TH>C</TH></TR></TABLE></BODY></HTML>"},
    {"no body", "<table><tr><td>1</td><td>2</td></tr></table>"},
    {"a head and no body", "<html><head><title>t</title></head><table><tr><td>2</td></tr></table></html>"},
    {"attributes quoted, unquoted and holding markup",
     "<table class=\"a>b\" id='x' border=1 nowrap><tr align=center><td title=\"<td>\">c</td>"
     "<td title='</td>'>d</td></tr></table>"},
    {"a doctype and declarations",
     "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><html><body><table><tr><td>a</td></tr></table>"},
    {"text outside the cells", "<table>lixo<tr>fora<td>a</td>meio<td>b</td></tr></table>"},
    {"a caption and column groups",
     "<table><caption>Taxas</caption><colgroup><col><col></colgroup><tr><td>a</td><td>b</td></tr></table>"},
    {"inline markup in cells",
     "<table><tr><td><b>DOLAR</b> <i>dos</i> <a href=x.html>EUA</a></td><td>5,<span>12</span><br>34</td></tr>"
     "</table>"},
    {"a page in UTF-8 naming its charset",
     "<html><head><meta charset=\"utf-8\"></head><body><table><tr><td>a\xC3\xA7\xC3\xA3o</td><td>\xE2\x82\xAC"
     "</td></tr></table></body></html>"},
    {"a page in ISO 8859-1 naming nothing", "<table><tr><td>a\xE7\xE3o</td><td>Jap\xE3o</td></tr></table>"},
    {"the first table of the body only",
     "<body><p>texto</p><div><table><tr><td>primeira</td></tr></table></div>"
     "<table><tr><td>segunda</td></tr></table></body>"},
    {"a page in UTF-8 naming nothing", "<table><tr><td>a\xC3\xA7\xC3\xA3o</td></tr></table>"},
    {"bold left open across cells", "<table><tr><td><b>x<td>y<tr><td>z</table>"},
    {"a cell outside any row", "<table><td>x</td></table>"},
    {"a table deeper than 256 elements",
     [] {
       std::string deep;
       // 300 nested, unclosed div elements put the table beyond the 256 levels the page reader
       // keeps.
       for (int i = 0; i < 300; ++i) deep += "<div>";
       return deep + "<table><tr><td>a</td></tr></table>";
     }()},
    {"a comment never closed", "<table><tr><td>a<!-- b</td></tr></table>"},
    {"an end tag with nothing open", "<table></b></td><tr><td>a</p></td></tr></span></table>"},
};

// EXPECT_EQ does not stop the loop, so a single run reports every page whose rows differ, each one
// tagged with its label.
TEST(HtmlPageAgainstLibxml2, TheRowsOfEachPageAreTheSame) {
  ui::testing::ScreenFixture screen;
  for (const Page& page : kPages)
    EXPECT_EQ(shown(ourRows(page.html)), shown(libxml2Rows(page.html))) << page.label;
}

}  // namespace
}  // namespace web
