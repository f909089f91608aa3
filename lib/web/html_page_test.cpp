// The page reader's own rules where no other reader is asked: what each page's tree holds, shown
// as nested names and texts (html_page_libxml2_test.cpp checks the rate reader's rows against
// libxml2 on Linux).
#include "lib/web/html_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace web {
namespace {

// The tree below the body as "name(children)" and "'text'".
std::string shape(const HtmlPage& page, std::size_t node) {
  std::string out;
  // Walks only the direct children: jumping from a child to its `end` skips that child's
  // descendants, and the recursive call prints them inside the parentheses. For body holding
  // p('a'), the p is node body+1, its text is body+2, and p's end is body+3.
  for (std::size_t i = node + 1; i < page.nodes()[node].end; i = page.nodes()[i].end) {
    const HtmlNode& n = page.nodes()[i];
    // Texts have empty names and are shown quoted. An element that holds nothing still shows "()",
    // as in br() and table().
    out += n.name.empty() ? "'" + n.text + "'" : n.name + "(" + shape(page, i) + ")";
  }
  return out;
}

TEST(HtmlPage, TreesOfAwkwardPages) {
  struct Case {
    std::string label;
    std::string html;
    std::string body;
  };
  const std::vector<Case> cases{
      {"cells and rows closed by what follows", "<table><tr><td>a<td>b<tr><th>c</table>",
       "table(tr(td('a')td('b'))tr(th('c')))"},
      {"the end of a cell never closes the table inside it",
       "<table><tr><td><table><tr><td>a</td></td></table>b</td></tr></table>",
       "table(tr(td(table(tr(td('a')))'b')))"},
      // What browsers do; libxml2 left what follows </body> out of the body.
      {"what follows the end of the body is still in it", "<body><p>a</p></body><table></table></html>x",
       "p('a')table()'x'"},
      {"a text split by a comment is one text", "<p>ab<!-- c -->cd</p>", "p('abcd')"},
      {"a lone < is text", "<p>a < b <3 </ c</p>", "p('a < b <3 </ c')"},
      {"a tag the page ends inside is dropped", "<p>a</p><td title=\"x", "p('a')"},
      {"title and textarea hold no tags", "<textarea><b>&lt;x</b></textarea>", "textarea('<b><x</b>')"},
      {"void elements hold nothing", "<p>a<br>b<img src=x>c</p>", "p('a'br()'b'img()'c')"},
      {"an end tag outranked by an open cell is ignored", "<td><table><tr><td>a</b></p></div>b",
       "td(table(tr(td('a''b'))))"},
      {"references that are none stay as written",
       "<p>&#; &#x; &; &zz; &amp &#0;&#xD800;&#x110000;&#1114112;.</p>", "p('&#; &#x; &; &zz; &amp .')"},
      {"references beyond the Basic Multilingual Plane", "<p>&#x1F600;&euro;&#8364;</p>",
       "p('\xF0\x9F\x98\x80\xE2\x82\xAC\xE2\x82\xAC')"},
      {"a UTF-8 page saying so in its Content-Type",
       "<meta http-equiv=Content-Type content='text/html; charset=UTF-8'><p>\xC3\xA7</p>", "p('\xC3\xA7')"},
      {"a page naming ISO 8859-1 although its bytes are UTF-8", "<meta charset=iso-8859-1><p>\xC3\xA7</p>",
       "p('\xC3\x83\xC2\xA7')"},
      {"a byte-order mark", "\xEF\xBB\xBF<p>\xC3\xA7\xE7</p>", "p('\xC3\xA7\xE7')"},
  };
  for (const Case& c : cases) {
    const HtmlPage page(c.html);
    // Each case compares only what lies below the body, whether the body was written in the page
    // or implied by the reader.
    EXPECT_EQ(shape(page, page.body()), c.body) << c.label;
  }
}

TEST(HtmlPage, AHostilePageNestsNoDeeperThanTheCap) {
  std::string html;
  // Each repetition opens four elements and never closes them, giving 400000 nested start tags,
  // far past the 256 cap.
  for (int i = 0; i < 100000; ++i) html += "<div><table><tr><td>";
  html += "fim";
  const HtmlPage page(html);
  std::size_t deepest = 0;
  for (std::size_t i = 0; i < page.nodes().size(); ++i) {
    std::size_t depth = 0;
    // Counts the parent links up to node 0, which is its own parent and ends the loop. The root is
    // not counted, so a child of html has depth 1.
    for (std::size_t n = i; n != 0; n = page.nodes()[n].parent) ++depth;
    deepest = std::max(deepest, depth);
  }
  EXPECT_EQ(deepest, 256u);
  // The text sits below tags that were dropped for being too deep, yet it is still read and kept.
  EXPECT_EQ(page.textOf(0), "fim");
}

}  // namespace
}  // namespace web
