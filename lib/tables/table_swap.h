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
//
// One swap at a time per working folder, and a journal belongs to its run while that run
// lives: the run holds the share-mode write lock (os/share_mode.h) of the file now named
// TMP.SWP, from the moment the journal appears (it is written under a name of its own, locked,
// then renamed to TMP.SWP only when no journal is there) until it is removed; each rewrite is
// locked before it replaces the previous one. Another run that finds a held journal waits;
// only a journal nobody holds (its run is gone) is recovered. The journal names its files
// relative to the folder that holds it, so a copied folder recovers its own files; a file
// outside that folder is named in full and recovered only in the folder the journal names.
//
// The rebuilt table's files (TMnnnnn.DBF/.DBT) are claimed by the run that makes them: it
// creates TMnnnnn.DBF itself and holds a lock of its claim byte until the swap is done.
// Files of that pattern that nobody claims and no journal names are what a run that died
// left behind; removeAbandonedRebuildFiles() removes them.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tables {

struct SwapFiles {
  std::string tableFile;  // the table file as it is on disk now
  std::string fullName;   // the table's full name (file name upper-cased): logs, target of c
  std::string memoFile;   // the memo file on disk; "" when none is listed
  std::string memoName;   // fullName with ".DBF" replaced by ".DBT": logs, target of d
  std::string newName;    // the rebuilt table's name without extension, as created (TMnnnnn)
  bool newHasMemo = false;  // newName + ".DBT" is listed
};

// The names of the set-aside files and of the journal, in the working folder.
inline constexpr const char* kAsideTable = "TMP.DBF";
inline constexpr const char* kAsideMemo = "TMP.DBT";
inline constexpr const char* kSwapJournal = "TMP.SWP";

// Runs steps a-d with RENFILE's retry dialog, logging each step to MANUT.LOG before and after.
// Waits first while another run's swap is under way in this folder. On a failed step logs its
// "Erro ao renomear" line, undoes the completed steps (logged) and returns false.
bool swapTableFiles(const SwapFiles& files);

// Completes or undoes a swap that a crash interrupted (a journal nobody holds exists); waits
// while another run's swap is under way. Returns true when no interrupted swap remains; false
// when its files could not be put right (the journal stays, nothing was renamed by a journal
// that cannot be trusted, and no structure change may run in this folder until a person
// looks). On false, `problem` (when given) receives the reason, as written to MANUT.LOG.
bool recoverInterruptedSwap(std::string* problem = nullptr);

// A claimed name for a rebuilt table: TMnnnnn.DBF exists (created empty by take()) and its
// claim lock is held until the object goes. store.create() of the name then fills that file.
class RebuildClaim {
 public:
  RebuildClaim();
  ~RebuildClaim();
  RebuildClaim(const RebuildClaim&) = delete;
  RebuildClaim& operator=(const RebuildClaim&) = delete;
  // Takes a fresh ARQTMP("TM") name and claims it; false when no file can be created.
  bool take();
  const std::string& name() const { return name_; }

 private:
  struct Held;
  std::unique_ptr<Held> held_;
  std::string name_;
};

// Removes the TMnnnnn.DBF/.DBT of the working folder that no live run claims and no journal
// names (each removal logged in MANUT.LOG). Does nothing while a journal cannot be read.
void removeAbandonedRebuildFiles();

// Whether a journal of an interrupted swap exists in the working folder.
bool interruptedSwapPending();

// Whether another run is swapping a table's files in the working folder now (its journal is
// held): a table missing under its name may be between its renames.
bool swapUnderWay();

// Watches the swap from inside: called with '0' once the journal is first written, and with a
// step letter ('a'..'d') right after that rename, before the journal records it. The tests use
// it to stop the process at exact points; nothing else installs one.
using SwapObserver = std::function<void(char step)>;
void observeSwap(SwapObserver observer);

}  // namespace tables
