// A tolerant reader of HTML pages, our own on both systems: the page as a tree of elements and
// texts, forgiving what real pages get wrong the way browsers do. It reads what the library
// takes from pages (the rows and cells of a table), no more: no styles, no scripts, no forms.
//
// - Tag names in any case (kept in lower case); attributes quoted with " or ', or unquoted.
// - Unclosed elements are closed by what follows them: a row by the next row, a cell by the next
//   cell or row, rows and cells by the end of their table or its next section (thead, tbody,
//   tfoot). An end tag with no open element of its name is ignored, and one cannot close more
//   than its rank allows (the end of a cell never closes the table inside that cell, while the
//   end of a table closes every row and cell inside it).
// - html, head and body are implied when missing: the first thing that belongs to a page's body
//   starts the body, so every page has one.
// - Comments, <!DOCTYPE>, <?...?> and the contents of script and style are skipped; the text of
//   title and textarea is read without looking for tags in it.
// - Character references (&amp; &eacute; &#233; &#xE9;) are resolved; a named one needs its
//   ";" and a name HTML 4 defines, or stays as written.
// - The text is given in UTF-8. The page's encoding is the one its <meta> names (charset, or the
//   Content-Type of http-equiv); without one, a page that is valid UTF-8 is read as UTF-8 and any
//   other as ISO 8859-1. A UTF-8 byte-order mark means UTF-8.
// - Elements nest at most 256 deep: a deeper start tag is ignored (its text still read), so a
//   hostile page cannot make the tree or its walks unbounded.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

struct HtmlNode {
  std::string name;        // an element's name in lower case; "" for a text
  std::string text;        // a text's characters in UTF-8
  std::size_t parent = 0;  // the element holding it (the root, node 0, holds itself)
  std::size_t end = 0;     // one past the last node inside it: its descendants are (index, end)
};

class HtmlPage {
 public:
  explicit HtmlPage(std::string_view bytes);

  // Node 0 is the html element; the nodes follow in page order.
  const std::vector<HtmlNode>& nodes() const { return nodes_; }
  std::size_t body() const { return body_; }

  // The first element named `name` (lower case) inside node `within`, in page order.
  std::optional<std::size_t> firstInside(std::size_t within, std::string_view name) const;
  // The elements directly inside node `parent`, in page order.
  std::vector<std::size_t> childElements(std::size_t parent) const;
  // The texts inside node `node`, joined in page order.
  std::string textOf(std::size_t node) const;

 private:
  friend class HtmlTreeBuilder;
  std::vector<HtmlNode> nodes_;
  std::size_t body_ = 0;
};

}  // namespace web
