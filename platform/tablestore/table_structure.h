// The structure of a table as the store reports it and as table creation takes it, the open
// modes, and the names of the one driver this store provides.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ts {

// One field description: name (up to 10 characters, upper case), type letter C N D L M,
// length, decimals (N only).
struct FieldSpec {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
  friend bool operator==(const FieldSpec&, const FieldSpec&) = default;
};
using TableStructure = std::vector<FieldSpec>;

enum class OpenMode {
  Shared,     // others may open it too, shared
  Exclusive,  // nobody else may open it
  ReadOnly,   // shared, and this area never writes
};

// The driver name of dBASE III+ tables with DBT memos and NTX indexes.
inline constexpr std::string_view kDriverName = "DBFNTX";
inline constexpr std::string_view kTableExtension = ".DBF";
inline constexpr std::string_view kMemoExtension = ".DBT";
inline constexpr std::string_view kIndexExtension = ".NTX";
// Names beginning with this live in memory (temporary tables), not on disk.
inline constexpr std::string_view kMemPrefix = "MEM:";
// Whether a name is a memory table's or a memory file's: "MEM:", in any case, in front.
bool isMemPath(std::string_view path);
// Work areas are numbered 1..kMaxAreas.
inline constexpr int kMaxAreas = 255;

// The subsystem of every error record the store raises, and its own subcodes.
inline constexpr std::string_view kSubsystem = "DBFNTX";
namespace subcode {
inline constexpr int kOpenTable = 1001;
inline constexpr int kOpenMemo = 1002;
inline constexpr int kOpenIndex = 1003;
inline constexpr int kCreateTable = 1004;
inline constexpr int kCreateMemo = 1005;
inline constexpr int kCreateIndex = 1006;
inline constexpr int kRead = 1010;
inline constexpr int kWrite = 1011;
inline constexpr int kCorrupt = 1012;
inline constexpr int kDataType = 1020;
inline constexpr int kDataWidth = 1021;
inline constexpr int kUnlocked = 1022;
inline constexpr int kShared = 1023;  // exclusive use required
inline constexpr int kAppendLock = 1024;
inline constexpr int kReadOnly = 1025;
inline constexpr int kLock = 1026;
inline constexpr int kAlias = 1027;
inline constexpr int kArgument = 1028;
inline constexpr int kNoArea = 1029;
inline constexpr int kNotIndexed = 1030;
inline constexpr int kLimit = 1031;
inline constexpr int kKey = 1032;
}  // namespace subcode

}  // namespace ts
