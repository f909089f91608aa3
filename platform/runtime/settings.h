// The platform's numbered SET table: exact, decimals, date format, epoch, deleted, device,
// printer, path, default... Read and written by number (as Set() does) and through typed
// accessors; each entry documents its default.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace rt {

// Numbers of the SET table entries, as the original numbers them.
enum class SetId : int {
  Exact = 1,         // L .F.  text = compares only up to the right operand's length when .F.
  Fixed = 2,         // L .F.
  Decimals = 3,      // N 2    decimals of division and most numeric functions
  DateFormat = 4,    // C "dd/mm/yy"
  Epoch = 5,         // N 1900 (start-up sets 1940)
  Path = 6,          // C ""   search path for files not found in the default folder
  Default = 7,       // C ""   default folder of new files
  Exclusive = 8,     // L .T.  default open mode
  SoftSeek = 9,      // L .F.
  Unique = 10,       // L .F.
  Deleted = 11,      // L .F.  .T. hides deleted records
  Cancel = 12,       // L .T.
  Debug = 13,
  TypeAhead = 14,    // N 50
  Color = 15,        // C "W/N,N/W,N,N,N/W"
  Cursor = 16,       // N 1
  Console = 17,      // L .T.
  Alternate = 18,    // L .F.
  AltFile = 19,      // C ""
  Device = 20,       // C "SCREEN" or "PRINTER"
  Extra = 21,        // L .F.
  ExtraFile = 22,    // C ""
  Printer = 23,      // L .F.
  PrintFile = 24,    // C ""   printer-output target (a port name or a file)
  Margin = 25,       // N 0
  Bell = 26,         // L .F.
  Confirm = 27,      // L .F.
  Escape = 28,       // L .T.
  Insert = 29,       // L .F.
  Exit = 30,         // L .F.
  Intensity = 31,    // L .T.
  ScoreBoard = 32,   // L .T.
  Delimiters = 33,   // L .F.
  DelimChars = 34,   // C "::"
  Wrap = 35,         // L .F.
  Message = 36,      // N 0
  MCenter = 37,      // L .F.
  ScrollBreak = 38,  // L .T.
  EventMask = 39,    // N 128 (keyboard only)
  VideoMode = 40,
  MBlockSize = 41,   // N 64
  MFileExt = 42,     // C ""
  StrictRead = 43,
  Optimize = 44,
  AutoOpen = 45,     // L .T.
  AutoOrder = 46,
  AutoShare = 47,
  Language = 100,    // C "PT"
  IdleRepeat = 101,
  FileCase = 102,
  DirCase = 103,
  DirSeparator = 104,
  Eof = 105,
  HardCommit = 106,
  ForceOpt = 107,
  DbFlockRetries = 108,
  DefExtensions = 109,
  EolString = 110,
  TrimFileName = 111,
  HbOutLog = 112,
  HbOutLogInfo = 113,
  CodePage = 114,    // C "PT850"
  OsCodePage = 115,
  TimeFormat = 116,
  DbCodePage = 117,
};
inline constexpr int kSetTableSize = 128;

class Settings {
 public:
  Settings();

  // Set(n) / Set(n, value): returns the previous value. An entry never set is nil.
  Value get(SetId id) const;
  Value set(SetId id, Value v);
  Value get(int number) const;
  Value set(int number, Value v);
  // Looks an entry up by its name ("DECIMALS", "DATEFORMAT"...); 0 when unknown.
  static int numberOf(std::string_view name);

  bool exact() const { return get(SetId::Exact).logicalOr(false); }
  long long decimals() const { return get(SetId::Decimals).intOr(2); }
  std::string dateFormat() const { return get(SetId::DateFormat).textOr("dd/mm/yy"); }
  long long epoch() const { return get(SetId::Epoch).intOr(1900); }
  bool deletedHidden() const { return get(SetId::Deleted).logicalOr(false); }
  std::string path() const { return get(SetId::Path).textOr(""); }
  std::string defaultFolder() const { return get(SetId::Default).textOr(""); }
  bool softSeek() const { return get(SetId::SoftSeek).logicalOr(false); }

  // Back to the defaults above (used by tests and at start of a run).
  void reset();

 private:
  Value table_[kSetTableSize];
};

// The one settings table of the process.
Settings& settings();

// Changes one setting and puts the previous value back when it goes out of scope.
class ScopedSetting {
 public:
  ScopedSetting(SetId id, Value v) : id_(id), previous_(settings().set(id, std::move(v))) {}
  ~ScopedSetting() { settings().set(id_, previous_); }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  SetId id_;
  Value previous_;
};

}  // namespace rt
