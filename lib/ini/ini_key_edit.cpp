/*
 * Edits one key of a settings file in a window over rows 10 to 14, then puts the screen, colour
 * and cursor back. editIniKey reads the key through readField, or only shows it when the caller
 * named it. It looks up the key's present value with cfg::readSetting and asks before adding a
 * typed key that is missing. It then reads the value and stores it with cfg::putMemo. FormValues
 * holds the CHAVE and VALOR fields.
 */
#include "lib/ini/ini_key_edit.h"

#include <algorithm>
#include <map>
#include <vector>

#include "lib/config/settings_file.h"
#include "lib/ini/ini_reader.h"
#include "lib/ui/message_box.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/text.h"
#include "platform/runtime/variables.h"
#include "platform/screen/form.h"
#include "platform/screen/screen.h"

namespace ini {

namespace {

constexpr int kKeyWidth = 58;
constexpr int kValueWidth = 120;
// Used both as the visible columns of the value field (picture S69) and as the most of the old
// value shown after "Antes: ".
constexpr int kShownWidth = 69;
constexpr int kLabelCol = 1;
constexpr int kFieldCol = 8;

// The form's own values, so that the run-time variables are left alone.
class FormValues : public scr::FormVariables {
 public:
  rt::Value get(std::string_view name) const override {
    // Names are stored and looked up upper-cased, so "chave" and "CHAVE" are one field; an unknown
    // name gives an empty Value.
    auto it = values_.find(rt::upper(name));
    return it == values_.end() ? rt::Value() : it->second;
  }
  void set(std::string_view name, rt::Value value) override { values_[rt::upper(name)] = std::move(value); }

 private:
  std::map<std::string, rt::Value> values_;
};

std::string schemeColour(std::string_view name) {
  auto colour = rt::variables().getIf(name, 'C');
  return colour ? rt::alltrim(colour->text()) : std::string();
}

// The field's check: true only when the value is non-blank after trimming.
bool notEmpty(scr::Form& form, scr::Field& field) { return !rt::alltrim(form.variables().get(field.name).textOr("")).empty(); }

// One field read; nothing when it ended with Esc.
std::optional<std::string> readField(FormValues& values, int row, std::string name, std::string picture,
                                     bool canChange) {
  scr::Form form(values);
  scr::Field& field = form.add(row, kFieldCol, std::move(name), std::move(picture));
  field.valid = scr::FieldCheck(notEmpty);
  // A fixed field is only drawn, and its preset value is returned as if read, so a caller-named
  // key goes the same way as a typed one.
  if (!canChange) {
    form.display(field);
    return rt::alltrim(values.get(field.name).textOr(""));
  }
  scr::ReadResult read = form.read();
  if (read.escaped) return std::nullopt;
  return rt::alltrim(values.get(field.name).textOr(""));
}

}  // namespace

void editIniKey(std::string_view fileIn, std::optional<std::string> keyIn) {
  RT_FRAME("HBCFGCRV", "INIEDIT");
  scr::Screen& s = scr::screen();
  std::string file(rt::alltrim(fileIn));
  // A blank or missing file falls back to CASCINI when that is non-blank text, else stays as
  // given.
  if (file.empty() || !os::isRegularFile(os::findCase(file))) file = editedIniFile(file);
  const std::string savedScreen = s.saveAll();
  const std::string savedColour = s.colour();
  if (auto colour = rt::variables().getIf("CCORGET", 'C')) s.setColour(colour->text());
  const scr::CursorShape savedCursor = s.setCursor(scr::CursorShape::Normal);

  ui::WindowRequest window;
  window.title = "Alteração de configuração ("_cp850.str() + os::fullPath(file) + ")";
  ui::drawWindow(10, 0, 14, 78, window);
  const std::string labelColour = schemeColour("CCORJAN");
  auto label = [&](int row, const std::string& text, const std::string& colour) {
    if (colour.empty()) s.write(row, kLabelCol, text);
    else s.write(row, kLabelCol, text, colour);
  };

  FormValues values;
  // A key of only spaces counts as not given, so it is asked for.
  const bool keyGiven = keyIn.has_value() && !rt::alltrim(*keyIn).empty();
  // For example " bandeja" becomes "BANDEJA" followed by 51 spaces, filling the 58-column field.
  values.set("CHAVE", rt::Value(rt::padRight(rt::upper(rt::alltrim(keyIn.value_or(""))), kKeyWidth)));
  label(11, "Chave:", labelColour);
  if (std::optional<std::string> key = readField(values, 11, "CHAVE", "@!", !keyGiven); key && !key->empty()) {
    std::optional<std::string> before = cfg::readSetting(*key, false, file);
    bool goOn = true;
    // Only a typed key that is missing asks; button 2 is Incluir, and any other answer leaves the
    // file alone.
    if (!before && !keyGiven) {
      ui::AlertRequest ask;
      ask.buttons = {"Cancela", "Incluir"};
      ask.colour = labelColour;
      goOn = ui::alertBox(rt::Value("Atenção !;Chave não encontrada !"_cp850.str()), ask) == 2;
    }
    if (goOn) {
      if (before) {
        std::string shown = "Antes: " + before->substr(0, kShownWidth);
        label(12, shown, schemeColour("CCORSAY"));
      }
      std::string current = before.value_or("");
      // The width is at least 120 but never less than the old value, so a 150-character value is
      // not cut, and "LPT1" becomes 120 wide.
      values.set("VALOR", rt::Value(rt::padRight(current, std::max<std::size_t>(kValueWidth, current.size()))));
      label(13, "Valor:", labelColour);
      if (std::optional<std::string> value = readField(values, 13, "VALOR", "@!S" + std::to_string(kShownWidth), true))
        cfg::putMemo(*key, false, *value, file);
    }
  }

  // Restored in the reverse order of saving.
  s.setCursor(savedCursor);
  s.setColour(savedColour);
  s.restoreAll(savedScreen);
}

}  // namespace ini
