// Desktop notes: short KEY=value lines a program leaves for its main screen (DESKTOPLOG),
// shown above the bottom rows by the main menu (SHOWDESKTOP), and the memo-size watch that
// writes such a note when a table's memo file grows too large (TAMMAXDBT).
//
// Note file: <program>.DSK in the current folder (the program's file name without folder and
// extension), lines "KEY=value" ending in CR LF, the key in upper case. A file left with no
// note is deleted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace los {

// The memo size above which TAMMAXDBT writes its log entry and note (exactly this size is
// still fine).
inline constexpr std::uint64_t kMemoSizeLimit = 25000000;

// DESKTOPLOG: with a value, adds KEY=value (after removing the key's earlier lines when
// `keepEarlier` is false); without one, removes every line whose key begins with `key`.
// `baseName` names the note file ("" = the running program). Returns the note text as
// written ("" when the file was deleted).
std::string desktopLog(std::string_view key, const std::optional<std::string>& value = std::nullopt,
                       bool keepEarlier = true, std::string_view baseName = "");

// The note text after removing the lines whose key begins with `key` (pure): lines are taken
// as the memo-line wrap gives them at 200 columns, kept lines are trimmed and end in CR LF.
std::string removeNoteKey(std::string_view text, std::string_view key);

// SHOWDESKTOP: the running program's notes on the rows above the last two, last note lowest.
void showDesktop();

// TAMMAXDBT: watches the memo file of `tablePath` (given without extension).
void watchMemoSize(std::string_view tablePath, const std::optional<std::string>& note);

}  // namespace los
