// _IMPCOMP.
#include "lib/print/shared_printers.h"

#include <span>
#include <vector>

#include "lib/ui/message_box.h"
#include "platform/os/print_queues.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/choice_list.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace lprint {

namespace {

// The width of the remote-name field (CI_REMOTO) when no input field is active.
constexpr std::size_t kRemoteNameWidth = 50;

std::string getColour() {
  auto v = rt::variables().getIf("CCORGET", 'C');
  return v && !rt::alltrim(v->text()).empty() ? v->text() : scr::screen().colour();
}

// The active input field's variable and the length its value holds ("" and the remote-name
// width outside a form).
std::string activeVariable() { return scr::activeVariableName(); }
// The width is the length of the value the field holds now, so a 40-character field drops any
// entry longer than 40. With no active field, or a field whose value is empty or not a text, the
// width is 50.
std::size_t fieldWidth(const std::string& variable) {
  if (variable.empty()) return kRemoteNameWidth;
  const rt::Value v = rt::variables().get(variable);
  return v.isText() && !v.text().empty() ? v.text().size() : kRemoteNameWidth;
}

// The alert for an empty listing: the spooler answered with no queues, failed in some way other
// than being absent, or Esc stopped the loading before any entry was kept.
void noPrintersFound() {
  ui::alertBox(rt::Value(
      "Atenção !;Não existem impressoras compartilhadas;ou não foi possível detectar !;;Isto pode ocorrer caso seu "
      "computador não;esteja ligado a uma rede ou não tenha acesso;a outros computadores da rede."_cp850.str()));
}

// The alert shown only when listing the queues reports NotFound.
void noSpoolerProgram() {
  ui::alertBox(rt::Value(
      "Atenção !;Não foi possível listar as impressoras:;o programa lpstat (CUPS) não está instalado."_cp850.str()));
}

// The entries, "\\computer\queue" padded, with the progress bar; Esc stops early.
std::vector<std::string> entriesOf(const std::vector<os::PrintQueue>& queues, std::size_t width) {
  scr::Screen& s = scr::screen();
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < queues.size(); ++i) {
    ui::ProgressRequest bar;
    // The bar shows the queue being read, 1-based: the third of five queues shows 3 of 5.
    bar.current = static_cast<long long>(i + 1);
    bar.total = static_cast<long long>(queues.size());
    bar.message = "Carregando impressoras da rede...";
    ui::progressBar(bar);
    // Esc stops the listing early; other keys typed ahead are left for the list.
    if (s.nextKey() == scr::key::kEsc) {
      // The key is only peeked at first. Reading the Esc here takes it out of the buffer, so it
      // ends the loading without also closing the list that follows.
      s.inkey();
      break;
    }
    std::string entry = "\\\\" + queues[i].computer + "\\" + queues[i].name;
    // A name longer than the field could not be stored whole, so it is left out instead of cut
    // short.
    if (entry.size() > width) continue;  // could not be stored whole
    // Only short entries are padded to 30. An entry between 30 characters and the field width is
    // kept at its own length.
    if (entry.size() < kSharedPrinterWidth) entry = rt::padRight(entry, kSharedPrinterWidth);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::string chooseSharedPrinter() {
  RT_FRAME("HBCFGCRV", "_IMPCOMP");
  scr::Screen& s = scr::screen();
  // The whole screen and the colour are taken before the message line and progress bar draw, so
  // every path below can put them back.
  const std::string image = s.saveAll();
  const std::string colour = s.colour();
  const std::string variable = activeVariable();
  const std::size_t width = fieldWidth(variable);
  std::string chosen;

  ui::messageLine("Carregando compartilhamentos...");
  auto queues = os::listPrintQueues();
  // Only a spooler program that cannot be found gets its own alert. Any other listing failure
  // falls through with no entries and gets the no-printers alert.
  if (!queues && queues.status().kind() == rt::Status::Kind::NotFound) {
    s.restoreAll(image);
    noSpoolerProgram();
  } else {
    const std::vector<std::string> entries = queues ? entriesOf(queues.value(), width) : std::vector<std::string>();
    // The saved screen goes back before the window opens, which removes the progress bar and the
    // loading message.
    s.restoreAll(image);
    if (entries.empty()) {
      noPrintersFound();
    } else {
      ui::WindowRequest window;
      window.title = "Impressoras compartilhadas";
      window.titleStyle = ui::kTitleTopCentre;
      ui::drawWindow(4, 14, 15, 60, window);
      ui::messageLine("[ENTER]=Seleciona , [ESC]=Sai");
      s.setColour(getColour());
      scr::ChoiceList list;
      // The list sits one cell inside the window's border: rows 5 to 14 and columns 15 to 59,
      // which gives 45 columns.
      list.top = 5;
      list.left = 15;
      list.bottom = 14;
      list.right = 59;
      list.items = entries;
      const scr::ChoiceResult result = scr::chooseFrom(list);
      // The choice is 1-based, and 0 means Esc or no choice, so the first entry is entries[0].
      if (result.chosen > 0) chosen = entries[static_cast<std::size_t>(result.chosen) - 1];
    }
  }
  // Colour and screen are restored on every path, including after either alert.
  s.setColour(colour);
  s.restoreAll(image);
  // A choice is written back only inside an input field. It is padded to the field's own length,
  // and the active form's buffer is refreshed so the field shows the new value.
  if (!chosen.empty() && !variable.empty()) {
    rt::variables().set(variable, rt::Value(rt::padRight(chosen, width)));
    if (scr::Form* form = scr::activeForm()) form->updateBuffer();
  }
  return chosen;
}

namespace {

// The routine ignores its arguments and returns the chosen entry, or "".
const rt::RoutineRegistration kRoutines{
    {"_IMPCOMP", [](std::span<rt::Value>) { return rt::Value(chooseSharedPrinter()); }},
};

}  // namespace

}  // namespace lprint
