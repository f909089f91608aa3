/*
 * Holds the process-wide SET table as an array of `Value`s indexed by entry number. `reset` clears
 * every slot to nil and then writes the defaults, so entries it never writes stay nil. `get` and
 * `set` accept only numbers 1 to 127 and hand back nil for anything else. `set` returns the value
 * it replaced, which `ScopedSetting` relies on to restore it. `numberOf` turns a name into a
 * number through a fixed name table, and `settings()` hands out the single shared instance.
 */
#include "platform/runtime/settings.h"

#include <cctype>
#include <string>
#include <utility>

namespace rt {

namespace {

// One row of the name lookup: a bare upper-case name without blanks or underscores, and the entry
// it stands for.
struct SetName {
  const char* name;
  SetId id;
};

// Scanned linearly by `numberOf`; entries with no row here (Debug, VideoMode, StrictRead...)
// cannot be found by name and give 0.
const SetName kSetNames[] = {
    {"EXACT", SetId::Exact},         {"FIXED", SetId::Fixed},           {"DECIMALS", SetId::Decimals},
    {"DATEFORMAT", SetId::DateFormat}, {"EPOCH", SetId::Epoch},         {"PATH", SetId::Path},
    {"DEFAULT", SetId::Default},     {"EXCLUSIVE", SetId::Exclusive},   {"SOFTSEEK", SetId::SoftSeek},
    {"UNIQUE", SetId::Unique},       {"DELETED", SetId::Deleted},       {"CANCEL", SetId::Cancel},
    {"TYPEAHEAD", SetId::TypeAhead}, {"COLOR", SetId::Color},           {"CURSOR", SetId::Cursor},
    {"CONSOLE", SetId::Console},     {"ALTERNATE", SetId::Alternate},   {"ALTFILE", SetId::AltFile},
    {"DEVICE", SetId::Device},       {"EXTRA", SetId::Extra},           {"EXTRAFILE", SetId::ExtraFile},
    {"PRINTER", SetId::Printer},     {"PRINTFILE", SetId::PrintFile},   {"MARGIN", SetId::Margin},
    {"BELL", SetId::Bell},           {"CONFIRM", SetId::Confirm},       {"ESCAPE", SetId::Escape},
    {"INSERT", SetId::Insert},       {"EXIT", SetId::Exit},             {"INTENSITY", SetId::Intensity},
    {"SCOREBOARD", SetId::ScoreBoard}, {"DELIMITERS", SetId::Delimiters}, {"DELIMCHARS", SetId::DelimChars},
    {"WRAP", SetId::Wrap},           {"MESSAGE", SetId::Message},       {"MCENTER", SetId::MCenter},
    {"SCROLLBREAK", SetId::ScrollBreak}, {"EVENTMASK", SetId::EventMask}, {"MBLOCKSIZE", SetId::MBlockSize},
    {"MFILEEXT", SetId::MFileExt},   {"AUTOPEN", SetId::AutoOpen},      {"LANGUAGE", SetId::Language},
    {"CODEPAGE", SetId::CodePage},   {"DBFLOCKRETRIES", SetId::DbFlockRetries},
    {"HARDCOMMIT", SetId::HardCommit}, {"DEFEXTENSIONS", SetId::DefExtensions},
};

}  // namespace

// A new table starts from the defaults, never from all-nil slots.
Settings::Settings() { reset(); }

void Settings::reset() {
  // Clearing first drops every value set earlier, so entries below without a default (Debug,
  // HardCommit, DbFlockRetries...) come back as nil.
  for (auto& v : table_) v = Value();
  table_[static_cast<int>(SetId::Exact)] = false;
  table_[static_cast<int>(SetId::Fixed)] = false;
  table_[static_cast<int>(SetId::Decimals)] = 2;
  table_[static_cast<int>(SetId::DateFormat)] = "dd/mm/yy";
  table_[static_cast<int>(SetId::Epoch)] = 1900;
  table_[static_cast<int>(SetId::Path)] = "";
  table_[static_cast<int>(SetId::Default)] = "";
  table_[static_cast<int>(SetId::Exclusive)] = true;
  table_[static_cast<int>(SetId::SoftSeek)] = false;
  table_[static_cast<int>(SetId::Unique)] = false;
  table_[static_cast<int>(SetId::Deleted)] = false;
  table_[static_cast<int>(SetId::Cancel)] = true;
  table_[static_cast<int>(SetId::TypeAhead)] = 50;
  table_[static_cast<int>(SetId::Color)] = "W/N,N/W,N,N,N/W";
  table_[static_cast<int>(SetId::Cursor)] = 1;
  table_[static_cast<int>(SetId::Console)] = true;
  table_[static_cast<int>(SetId::Alternate)] = false;
  table_[static_cast<int>(SetId::AltFile)] = "";
  table_[static_cast<int>(SetId::Device)] = "SCREEN";
  table_[static_cast<int>(SetId::Extra)] = false;
  table_[static_cast<int>(SetId::ExtraFile)] = "";
  table_[static_cast<int>(SetId::Printer)] = false;
  table_[static_cast<int>(SetId::PrintFile)] = "";
  table_[static_cast<int>(SetId::Margin)] = 0;
  table_[static_cast<int>(SetId::Bell)] = false;
  table_[static_cast<int>(SetId::Confirm)] = false;
  table_[static_cast<int>(SetId::Escape)] = true;
  table_[static_cast<int>(SetId::Insert)] = false;
  table_[static_cast<int>(SetId::Exit)] = false;
  table_[static_cast<int>(SetId::Intensity)] = true;
  table_[static_cast<int>(SetId::ScoreBoard)] = true;
  table_[static_cast<int>(SetId::Delimiters)] = false;
  table_[static_cast<int>(SetId::DelimChars)] = "::";
  table_[static_cast<int>(SetId::Wrap)] = false;
  table_[static_cast<int>(SetId::Message)] = 0;
  table_[static_cast<int>(SetId::MCenter)] = false;
  table_[static_cast<int>(SetId::ScrollBreak)] = true;
  table_[static_cast<int>(SetId::EventMask)] = 128;
  table_[static_cast<int>(SetId::MBlockSize)] = 64;
  table_[static_cast<int>(SetId::MFileExt)] = "";
  table_[static_cast<int>(SetId::AutoOpen)] = true;
  table_[static_cast<int>(SetId::Language)] = "PT";
  table_[static_cast<int>(SetId::CodePage)] = "PT850";
}

// The typed overloads forward the enumerator's number, so both forms reach the same slot and
// bounds check.
Value Settings::get(SetId id) const { return get(static_cast<int>(id)); }
Value Settings::set(SetId id, Value v) { return set(static_cast<int>(id), std::move(v)); }

Value Settings::get(int number) const {
  // 0 is no entry and the array has 128 slots, so valid numbers are 1 to 127; anything else reads
  // as nil without touching the table.
  if (number <= 0 || number >= kSetTableSize) return Value();
  return table_[number];
}

Value Settings::set(int number, Value v) {
  // An out-of-range number stores nothing and reports nil as the previous value.
  if (number <= 0 || number >= kSetTableSize) return Value();
  // Moving the old value out before the new one is stored is what lets the caller get back exactly
  // what was replaced.
  Value previous = std::move(table_[number]);
  table_[number] = std::move(v);
  return previous;
}

// Ignores blanks and underscores and upper-cases ASCII letters, so "date_format" and "Date Format"
// both become "DATEFORMAT" and give 4. An unknown name gives 0, which `get` and `set` then reject.
int Settings::numberOf(std::string_view name) {
  std::string upper;
  for (char c : name)
    if (c != '_' && c != ' ') upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& entry : kSetNames)
    if (upper == entry.name) return static_cast<int>(entry.id);
  return 0;
}

// A function-local static is built on the first call (thread-safe under C++11), so the table has
// its defaults even when used during static initialisation.
Settings& settings() {
  static Settings instance;
  return instance;
}

}  // namespace rt
