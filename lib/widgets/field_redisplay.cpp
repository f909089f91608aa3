/*
 * Decides which input fields of the active form get drawn again. SHOWGET turns its argument,
 * either one text or an array of texts, into name patterns. showFields then redisplays every field
 * that any pattern matches, and IGUALOUCONTIDO exposes the name test on its own.
 */
#include "lib/widgets/field_redisplay.h"

#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/screen/form.h"

namespace widgets {

bool nameMatches(const std::string& pattern, const std::string& name) {
  std::string p = rt::upper(rt::alltrim(pattern)), n = rt::upper(rt::alltrim(name));
  if (p.find('*') == std::string::npos) return p == n;
  // Every "*" is dropped, so the rest must appear as one run: "*cid*" against "cCidade" looks for
  // "CID" in "CCIDADE" and matches. A lone "*" leaves an empty text, which every name contains.
  std::string inner = rt::replaceAll(p, "*", "");
  return n.find(inner) != std::string::npos;
}

bool showFields(const std::vector<std::string>& patterns) {
  scr::Form* form = scr::activeForm();
  if (!form) return true;
  for (scr::Field& f : form->fields())
    for (const auto& p : patterns)
      if (nameMatches(p, f.name)) {
        form->display(f);
        // A field that several patterns match is displayed only once.
        break;
      }
  return true;
}

namespace {

using rt::arg;

rt::Value showGetRoutine(std::span<rt::Value> a) {
  std::vector<std::string> patterns;
  if (arg(a, 0).isArray()) {
    for (const auto& e : arg(a, 0).arr())
      if (e.isText()) patterns.push_back(e.text());
  } else if (arg(a, 0).isText()) {
    patterns.push_back(arg(a, 0).text());
  }
  return rt::Value(showFields(patterns));
}

const rt::RoutineRegistration kRegistration{
    {"SHOWGET", showGetRoutine},
    {"IGUALOUCONTIDO",
     [](std::span<rt::Value> a) { return rt::Value(nameMatches(arg(a, 0).textOr(""), arg(a, 1).textOr(""))); }},
};

}  // namespace

}  // namespace widgets
