// The settings store's routines by name: READMEMO, PUTMEMO, GETMEMO, FMEMOREAD, MEMOWRITE,
// SYSTOCFG, USR_NAME, VARAMBIENTE, NOMEREDE, NETLOCNAME, USUARIO, DIRWINDOWS.
#include <span>

#include "lib/config/linked_routines.h"
#include "lib/config/settings_file.h"
#include "platform/runtime/registry.h"

namespace cfg {

namespace {

using rt::arg;
using rt::Value;

// A key argument: a text, or a list {section, key}.
std::optional<SettingKey> keyArgument(const Value& v) {
  // A plain text is a key without a section. A list needs at least two texts, and any further
  // elements are ignored. Anything else, nil included, gives no key, so each caller picks its own
  // fallback.
  if (v.isText()) return SettingKey(v.text());
  if (v.isArray() && v.arr().size() >= 2 && v.arr()[0].isText() && v.arr()[1].isText())
    return SettingKey(v.arr()[0].text(), v.arr()[1].text());
  return std::nullopt;
}

// Only a text counts: a number or nil in a file-name slot gives the default rather than being
// converted.
std::string textArgument(const Value& v, std::string_view dflt) { return v.isText() ? v.text() : std::string(dflt); }

// Text is passed as is and nil becomes empty. Other values go through X_TO_C when that routine is
// linked and answers with a text, and become empty otherwise.
std::string valueText(const Value& v) {
  if (v.isText()) return v.text();
  if (v.isNil()) return {};
  if (std::optional<Value> t = detail::callIfLinked("X_TO_C", {v}); t && t->isText()) return t->text();
  return {};
}

Value readMemoRoutine(std::span<Value> args) {
  std::optional<SettingKey> key = keyArgument(arg(args, 0));
  // Without a usable key nothing is read, and the third argument, the default readMemo would have
  // been given, is the answer.
  if (!key) return arg(args, 2);
  return readMemo(*key, arg(args, 1).logicalOr(false), arg(args, 2),
                  textArgument(arg(args, 3), kReadMemoDefaultFile));
}

Value putMemoRoutine(std::span<Value> args) {
  // Without a key or a value, those of the active form field (the form's exit check).
  std::optional<SettingKey> key = keyArgument(arg(args, 0));
  // The value is converted first and replaced below only when the caller passed nil, so an empty
  // text still writes an empty value.
  std::string value = valueText(arg(args, 2));
  if (!key || arg(args, 2).isNil()) {
    if (ActiveField* field = activeField()) {
      // Only the missing pieces come from the field: an explicit key with a nil value keeps its
      // key and takes the field's edit text.
      if (!key) key = SettingKey(field->rememberedKey());
      if (arg(args, 2).isNil()) value = field->editText();
    }
  }
  // With no key argument and no active field, nothing is written and PUTMEMO still answers true.
  if (!key) return Value(true);
  return Value(putMemo(*key, arg(args, 1).logicalOr(false), value, textArgument(arg(args, 3), kPutMemoDefaultFile),
                       arg(args, 4).logicalOr(false)));
}

Value getMemoRoutine(std::span<Value> args) {
  // A missing or malformed key becomes a default-constructed key instead of an error.
  SettingKey key = keyArgument(arg(args, 0)).value_or(SettingKey());
  return Value(getMemo(key, arg(args, 1).logicalOr(false)));
}

Value fmemoReadRoutine(std::span<Value> args) {
  std::string text;
  bool ok = fmemoRead(textArgument(arg(args, 0), ""), text);
  // The second argument acts as an output slot. It is written only when the caller passed it, and
  // gets whatever fmemoRead left in text even when it failed.
  if (args.size() > 1) args[1] = Value(text);
  return Value(ok);
}

Value memoWriteRoutine(std::span<Value> args) {
  return Value(memoWrite(textArgument(arg(args, 0), ""), valueText(arg(args, 1)), arg(args, 2).logicalOr(false)));
}

// Routine names mapped to their handlers. Missing arguments default as written here: empty texts,
// false flags, and 1 for USUARIO.
const rt::RoutineRegistration kRoutines{
    {"READMEMO", readMemoRoutine},
    {"PUTMEMO", putMemoRoutine},
    {"GETMEMO", getMemoRoutine},
    {"FMEMOREAD", fmemoReadRoutine},
    {"MEMOWRITE", memoWriteRoutine},
    {"SYSTOCFG", [](std::span<Value> a) { return Value(sysToCfg(textArgument(arg(a, 0), ""))); }},
    {"USR_NAME", [](std::span<Value>) { return Value(usrName()); }},
    {"VARAMBIENTE", [](std::span<Value> a) { return Value(varAmbiente(textArgument(arg(a, 0), ""))); }},
    {"NOMEREDE", [](std::span<Value> a) { return Value(nomeRede(textArgument(arg(a, 0), ""))); }},
    {"NETLOCNAME", [](std::span<Value> a) { return Value(netLocName(textArgument(arg(a, 0), ""))); }},
    {"USUARIO", [](std::span<Value> a) { return Value(usuario(static_cast<int>(arg(a, 0).intOr(1)))); }},
    {"DIRWINDOWS", [](std::span<Value> a) { return Value(dirWindows(arg(a, 0).logicalOr(false))); }},
};

}  // namespace

}  // namespace cfg
