// Packing a table so that nothing can be lost on the way: the live records are written beside
// the table under a temporary name (with the table's own header bytes and its memo file), the
// copy is checked and synced, and the files are swapped in by renaming with the structure
// change's journalled swap (table_swap.h). A crash or a kill at any instant leaves either the
// whole previous table or the whole packed one under the table's name; an interrupted swap is
// put right by the next run (recoverInterruptedSwap). The previous files stay as TMP.DBF /
// TMP.DBT, as after a structure change, and every step goes to MANUT.LOG.
#pragma once

#include <functional>

namespace tables {

// Packs the table open exclusively in work area `area`. The table (and the packed copy) stay
// open exclusively through the swap; then the table is reopened exclusively under the same
// alias. The result is the area the table is open
// in afterwards (0 when it is not open). When the pack cannot be done the table stays as it
// was and the reason is in MANUT.LOG or went through the error handler. A table without deleted
// records is left as it is. Memory tables are packed in place.
int packTableBeside(int area);

// Watches a pack from inside: called with 'p' after each megabyte of the packed copy is
// written and with 'w' once the copy is complete and synced, before the swap. The tests use
// it to stop the process at exact points; nothing else installs one.
void observePack(std::function<void(char point)> observer);

}  // namespace tables
