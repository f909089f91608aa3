#include "lib/web/proxy_dialog.h"

#include <map>
#include <optional>
#include <string>

#include "lib/config/settings_file.h"
#include "lib/ui/message_box.h"
#include "lib/widgets/choice_field.h"
#include "lib/widgets/form_values.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/cp850_literal.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/colour.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace web {
namespace {

constexpr int kTop = 10, kLeft = 20, kBottom = 17, kRight = 65;
constexpr int kLabelCol = 21;
constexpr int kFieldCol = 30;
constexpr int kPortLabelCol = 46;
constexpr std::size_t kHostWidth = 15, kPortWidth = 4, kUserWidth = 30, kPasswordWidth = 30;

// The dialog's own values, so that the run-time variables are left alone. LIST_BOX keeps the
// mode's label in gUsarProxy, its number in cUsarProxy and the last key in NTECLA2 here.
class DialogValues : public scr::FormVariables {
 public:
  rt::Value get(std::string_view name) const override {
    auto it = values_.find(rt::upper(name));
    return it == values_.end() ? rt::Value() : it->second;
  }
  void set(std::string_view name, rt::Value value) override { values_[rt::upper(name)] = std::move(value); }
  std::string text(std::string_view name) const { return rt::alltrim(get(name).textOr("")); }

 private:
  std::map<std::string, rt::Value> values_;
};

rt::Value modeLabels() {
  return rt::Value::array({rt::Value("Sim (Especificar)"), rt::Value("Não              "_cp850.str()),
                           rt::Value("Padrao Windows   ")});
}

// The window's colour: CCORJAN when the colour scheme is on, else "N/W".
std::string windowColour() {
  auto on = rt::variables().getIf("LCONFCOR", 'L');
  return on && on->logical() ? widgets::schemeColourOr("CCORJAN", "N/W") : std::string("N/W");
}

// The mode field and, after it, a field below the last row that ends the read once the list
// has moved the form on to it. False when the list was left with Esc.
bool askMode(DialogValues& values) {
  scr::Screen& s = scr::screen();
  scr::Form form(values);
  scr::Field& mode = form.add(11, kLabelCol + 13, "gUsarProxy");
  mode.when = scr::FieldCheck([&s](scr::Form&, scr::Field&) {
    widgets::ListBoxRequest list;
    list.items = modeLabels();
    widgets::listBox(list);
    // Up has nowhere to go from the only field: the list is offered again.
    while (s.nextKey() == scr::key::kUp) {
      s.inkey(0.0);
      widgets::listBox(list);
    }
    return true;
  });
  scr::Field& end = form.add(s.maxRow() + 1, 0, "cFim");
  end.when = scr::FieldCheck([](scr::Form& f, scr::Field&) {
    f.endRead();
    return false;
  });
  form.read();
  return values.get("NTECLA2").intOr(0) != scr::key::kEsc;
}

// Host, port and user; false after Esc.
bool askAddress(DialogValues& values, scr::Attr labelAttr, const std::string& password) {
  scr::Screen& s = scr::screen();
  s.write(13, kLabelCol, "     IP:", labelAttr);
  s.write(13, kPortLabelCol, "Porta :", labelAttr);
  s.write(14, kLabelCol, "Usuario:", labelAttr);
  s.write(15, kLabelCol, "  Senha:", labelAttr);
  s.write(15, kFieldCol, std::string(rt::alltrim(password).size(), '*'), s.enhancedAttr());

  auto modeOne = [&values] { return values.text("cUsarProxy") == "1"; };
  auto filled = [&values](const char* name) { return !values.text(name).empty(); };
  scr::Form form(values);
  form.add(13, kFieldCol, "cIP").when = scr::FieldCheck([=](scr::Form&, scr::Field&) { return modeOne(); });
  form.add(13, kPortLabelCol + 8, "cPorta").when =
      scr::FieldCheck([=](scr::Form&, scr::Field&) { return modeOne() && filled("cIP"); });
  form.add(14, kFieldCol, "cUsuario").when = scr::FieldCheck(
      [=](scr::Form&, scr::Field&) { return modeOne() && filled("cIP") && filled("cPorta"); });
  return !form.read().escaped;
}

// The password, typed hidden; nothing after Esc.
std::optional<std::string> askPassword(const std::string& current) {
  DialogValues values;
  values.set("cSenha", rt::Value(rt::padRight(current, kPasswordWidth)));
  scr::Form form(values);
  form.add(15, kFieldCol, "cSenha").hidden = true;
  if (form.read().escaped) return std::nullopt;
  return rt::alltrim(values.text("cSenha"));
}

// Stores the settings of mode "1"; false (and why, on screen) when the password cannot be
// sealed, and then nothing of them is stored.
bool storeModeOne(ProxySettings& settings, const DialogValues& values, const std::string& password) {
  SealedPassword sealed = sealProxyPassword(password);
  if (!sealed.problem.empty()) {
    scr::screen().alert("A senha do proxy não foi gravada;"_cp850.str() + sealed.problem);
    return false;
  }
  ui::BoxToken box = ui::openMessageBox(rt::Value("Gravando..."));
  settings.use = true;
  settings.host = values.text("cIP");
  settings.port = values.text("cPorta");
  settings.user = values.text("cUsuario");
  settings.password = password;
  settings.passwordProblem.clear();
  cfg::putMemo("PROXY_IP", false, settings.host, settings.file);
  cfg::putMemo("PROXY_PORTA", false, settings.port, settings.file);
  cfg::putMemo("PROXY_USUARIO", false, settings.user, settings.file);
  cfg::putMemo("PROXY_SENHA", false, sealed.stored, settings.file);
  ui::closeMessageBox(box);
  return true;
}

}  // namespace

bool proxyDialog(ProxySettings& settings) {
  RT_FRAME("PROXY", "CFGPROXY");
  scr::Screen& s = scr::screen();
  const rt::Value image = ui::saveWholeScreen();
  const std::string mode = proxyMode(settings.file);
  if (mode == "1" && !settings.passwordProblem.empty()) s.alert(settings.passwordProblem);

  DialogValues values;
  values.set("cUsarProxy", rt::Value(mode));
  const rt::Value labels = modeLabels();
  const bool known = mode == "1" || mode == "2" || mode == "3";
  values.set("gUsarProxy",
             known ? labels.arr()[static_cast<std::size_t>(mode[0] - '1')] : rt::Value(std::string(17, ' ')));
  values.set("cIP", rt::Value(rt::padRight(settings.host, kHostWidth)));
  values.set("cPorta", rt::Value(rt::padRight(settings.port, kPortWidth)));
  values.set("cUsuario", rt::Value(rt::padRight(settings.user, kUserWidth)));

  ui::WindowRequest window;
  window.title = "Configurações de Proxy"_cp850.str();
  window.colour = windowColour();
  ui::drawWindow(kTop, kLeft, kBottom, kRight, window);
  const scr::Attr labelAttr = scr::colourAttr(window.colour);
  s.write(11, kLabelCol, "Usar Proxy :", labelAttr);

  bool stored = false;
  if (askMode(values)) {
    if (values.text("cIP").empty() && values.text("cPorta").empty() && takeSystemProxy(settings)) {
      values.set("cIP", rt::Value(rt::padRight(settings.host, kHostWidth)));
      values.set("cPorta", rt::Value(rt::padRight(settings.port, kPortWidth)));
    }
    if (askAddress(values, labelAttr, settings.password)) {
      const std::string chosen = values.text("cUsarProxy");
      cfg::putMemo("PROXY", false, chosen, settings.file);
      if (chosen == "1") {
        std::optional<std::string> password = rt::alltrim(settings.password);
        if (!values.text("cIP").empty() && !values.text("cPorta").empty() && !values.text("cUsuario").empty())
          password = askPassword(*password);
        if (password) stored = storeModeOne(settings, values, *password);
      }
    }
  }
  ui::restoreWholeScreen(image);
  return stored;
}

}  // namespace web
