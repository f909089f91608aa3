// The swap at the end of a structure change: the rebuilt table takes the table's name and the
// previous files are set aside as TMP.DBF / TMP.DBT in the working folder.
//
//   step  rename                         runs when
//   a     table file   -> TMP.DBF        always
//   b     memo file    -> TMP.DBT        the table's memo file is listed
//   c     new .DBF     -> full name      always
//   d     new .DBT     -> memo name      the new table has a listed .DBT
//
// Between the steps the table's name holds only part of the table (after a: nothing but the
// memo; after b: nothing; after c: the new file without its memo). So that nothing is lost,
// whatever stops the swap:
//  - before step a, a journal TMP.SWP is written beside TMP.DBF (atomically: a new file synced
//    and renamed over the old) naming every file and the last completed step, and rewritten
//    after each step; it is removed when the swap is complete or undone;
//  - a rename that fails (the user chose "Cancelar") undoes the completed steps in reverse
//    order, so the table is back under its name exactly as before;
//  - a swap stopped by a crash or a kill is found by recoverInterruptedSwap(), which every
//    structure change (and the conversion command) runs before anything else: it completes the
//    swap (the new table was checked and synced before the journal was written) or, when a
//    rename cannot be done, undoes it. While the journal exists, TMP.DBF / TMP.DBT may hold the
//    only copy of a table and are never replaced.
// Which side of an interrupted rename the files are on is read from the file system: a rename
// is atomic, so after "x -> y" either x exists or it was done.
#pragma once

#include <functional>
#include <string>

namespace tables {

struct SwapFiles {
  std::string tableFile;  // the table file as it is on disk now: target of c
  std::string fullName;   // the table's full name (file name upper-cased): logs
  std::string memoFile;   // the memo file on disk, target of d; "" when none is listed
  std::string memoName;   // fullName with ".DBF" replaced by ".DBT": logs
  std::string newName;    // the rebuilt table's name without extension, as created (TMnnnnn)
  bool newHasMemo = false;  // newName + ".DBT" is listed
};

// The names of the set-aside files and of the journal, in the working folder.
inline constexpr const char* kAsideTable = "TMP.DBF";
inline constexpr const char* kAsideMemo = "TMP.DBT";
inline constexpr const char* kSwapJournal = "TMP.SWP";

// Runs steps a-d with RENFILE's retry dialog, logging each step to MANUT.LOG before and after.
// On a failed step logs its "Erro ao renomear" line, undoes the completed steps (logged) and
// returns false.
bool swapTableFiles(const SwapFiles& files);

// Completes or undoes a swap that a crash interrupted (a journal exists). Returns true when no
// interrupted swap remains; false when its files could not be put right (the journal stays,
// and no structure change may run in this folder until it can).
bool recoverInterruptedSwap();

// Whether a journal of an interrupted swap exists in the working folder.
bool interruptedSwapPending();

// Watches the swap from inside: called with '0' once the journal is first written, and with a
// step letter ('a'..'d') right after that rename, before the journal records it. The tests use
// it to stop the process at exact points; nothing else installs one.
using SwapObserver = std::function<void(char step)>;
void observeSwap(SwapObserver observer);

}  // namespace tables
