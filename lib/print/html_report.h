// Reports as HTML pages (module DUZAZERO): INIHTML and FIMHTML wrap whatever a report prints
// to the current print file in a page; TAGIMG builds the optional image tags; CMDNAVEG and
// NAVEGADOR open a page in the browser; ISHTML tells a page's name.
//
// The page INIHTML starts (each line at column 0 of the print file):
//   <html>
//   <head>
//   <meta http-equiv="Content-Type" content="text/html; charset=utf-8">
//   <title>TITLE - Corvan Informatica &nbsp;...(26)</title>
//   <style>body { color:#000000; background-color:#FFFFFF; } @media print {...}</STYLE>
//   <!-- the comment block (EMAIL_XML true or unset) -->
//   </head>
//   <body>
//   [top image tag<br>]<pre>
// and FIMHTML ends it with "</pre>", the bottom image, "</body>" and "</html>". The report
// writes code page 850 bytes; FIMHTML turns the finished page into UTF-8, the encoding it
// declares, so browsers show its accented letters.
//
// Settings read when defined: TITLEHTML, ESTILOHTM, EMAIL_XML, HTM_IMAGEC, HTM_ALIGN,
// HTM_IMAGER, VISUALHTML, CMDSTART, CMDHTM, LOADHIGH, CTIT_SIST, c_Versao; the notice line of
// the comment block is the installation setting AVISO_HTML (READMEMO's default file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace lprint {

inline constexpr const char* kNoticeSetting = "AVISO_HTML";

struct PageStyle {
  std::string title;
  std::string textColour = "PRETO";
  std::string background = "BRANCO";
  bool bold = false;
  std::optional<int> size;  // 1..7
};

// The colour of a colour name ("AZUL" -> "#0000FF"); nothing for a name not in the list.
std::optional<std::string> colourOfName(std::string_view name);
// The font size of a size number 1..7 (8, 10, 12, 14, 16, 18, 24); nothing otherwise.
std::optional<int> fontSizeOf(int sizeNumber);
// The style line INIHTML writes.
std::string styleLine(const PageStyle& style);

// INIHTML: starts the page in the current print file. Always true.
bool startPage(const PageStyle& style);
// TAGIMG: the top image tag from HTM_IMAGEC (with HTM_ALIGN), or "".
std::string imageTag();
// FIMHTML(after, offer): finishes and delivers the page (see the .cpp for the three ways).
bool finishPage(const rt::Value& after = {}, bool offer = true);

// ISHTML: the upper-case file name holds ".HTM".
bool isPageName(std::string_view fileName);
// NAVEGADOR: the browser command, or "".
std::string browserCommand();
// CMDNAVEG: opens the page in the browser (the file is always handed over as one argument).
void openInBrowser(std::string_view file);

}  // namespace lprint
