// Record-level waits: ABREREG (append a blank record, waiting while the table is locked),
// BLOQREG (lock the current record, waiting as long as it takes) and DBREFRESH.
#pragma once

namespace tables {

// ABREREG: appends a blank record to the current area. When the append lock is refused, shows
// "Arquivo 'TRAVADO'. Aguarde Liberacao !!!" and tries again every 3 seconds; with attempts
// N > 0 the append is tried at most N + 1 times. 0 = without limit.
bool appendBlankWaiting(int attempts = 0);

// BLOQREG: locks the current record of the current area, showing "Registro 'TRAVADO'..." and
// trying again every 3 seconds while another process holds it. With DBGLOCK true each refusal
// is logged in LOCK.LOG. Returns true.
bool lockRecordWaiting();

// DBREFRESH: re-reads the current record from the file. Returns true.
bool refreshRecord();

}  // namespace tables
