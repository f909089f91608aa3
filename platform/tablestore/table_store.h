// The table store: dBASE III+ tables (DBF) with DBT memos and NTX indexes, in numbered work
// areas, shared between processes through the classic byte-range lock convention.
//
// Every failure is handed to the error handler as an ErrorRecord (subsystem "DBFNTX", a generic
// code, the operating-system code, FILENAME, OPERATION, CANRETRY/CANDEFAULT). "Retry" repeats
// the operation; "default" makes it fail softly: the call returns false (or its empty result),
// and opens and appends also set the network-error flag (NETERR()).
//
// Positions follow the original's semantics: record numbers are 1-based; past the last record
// sits the phantom record (recNo() == recCount() + 1) whose fields read as blanks; eof() is set
// there, bof() after skipping before the first record (the area then stays on the first one).
//
// Lock places in the table file (other workstations' programs use the same ones):
//   record n          1000000000 + n, length 1
//   header / append   1000000000,     length 1
//   file lock         1000000000,     length 1000000000
//   shared open       0x7FFFFFFF,     length 1, read lock   (share-mode emulation on POSIX)
//   exclusive open    0x7FFFFFFF,     length 1, write lock; refused too while another open
//                     holds any lock from 1000000000 on (a program that locks records or the
//                     file without the share-mode byte is still using the table)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/tablestore/table_structure.h"

namespace ts {

// How to open a table.
struct OpenRequest {
  std::string path;          // with or without folder and ".DBF"; "MEM:NAME" for memory tables
  std::string alias;         // "" = the file name without folder and extension, upper case
  OpenMode mode = OpenMode::Shared;
  bool newArea = true;       // false: open in the current area, closing what is open there
  std::string driver{};      // "" = the default driver; only "DBFNTX" is provided
};

// How to build an index.
struct IndexRequest {
  std::string file;          // index file; ".NTX" is added when the name has no extension
  std::string key;           // key expression ("CODIGO", "CODIGO + DTOS(DATA)"...)
  std::string forCondition{};  // "" = every record
  bool unique = false;       // only the first record of each key value
  bool descending = false;
  // Called while the keys are read: (records done, records in all). May be empty.
  std::function<void(std::uint64_t done, std::uint64_t total)> progress{};
};

// How one field of the records appended by WorkArea::appendAllFrom is filled.
struct FieldFeed {
  enum class Kind {
    Blank,  // left blank
    Copy,   // the stored bytes of the source's field `sourcePos`, adapted to the width as
            // putRawField does; same type, and numbers with the same decimals
    Fixed,  // `value`, stored in every record (not for memo fields)
  };
  Kind kind = Kind::Blank;
  int sourcePos = 0;
  rt::Value value{};
};

class TableStore;

// One open table. Obtained from the store; valid until its area is closed.
class WorkArea {
 public:
  ~WorkArea();
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  int number() const;
  const std::string& alias() const;
  // The absolute path of the table file (or "MEM:NAME" for a memory table).
  std::string fullPath() const;
  OpenMode mode() const;
  bool readOnly() const;
  bool exclusive() const;
  // Changes whenever the area opens or closes a table (field positions may be cached per value).
  std::uint64_t generation() const;

  // ---- structure and fields (positions are 1-based) ----
  const TableStructure& structure() const;
  int fieldCount() const;
  // The bytes before the first record, and the bytes of one record (deletion flag included).
  std::uint16_t headerLength() const;
  std::uint16_t recordLength() const;
  // The code-page mark of header byte 29 (0x02 code page 850, 0x03 Windows-1252...; 0 none).
  std::uint8_t codePage() const;
  // The memo file this area reads ("" when the table has no memo field).
  std::string memoPath() const;
  int fieldPos(std::string_view name) const;  // case-insensitive; 0 when not a field
  // C: text of the field's width; N: rt::Number with the field's decimals (and width);
  // D: rt::Date (empty for blanks); L: bool; M: memo text read from the DBT.
  // A position out of range raises "argument error" and gives nil.
  rt::Value fieldGet(int pos);
  rt::Value fieldGet(std::string_view name);
  // Wrong kind raises code 33, a text too long for C is cut as the original does, a number
  // too wide is stored as asterisks; a read-only area raises code 39. Returns success.
  bool fieldPut(int pos, const rt::Value& value);
  bool fieldPut(std::string_view name, const rt::Value& value);
  // The stored bytes of a field of the current record (valid until the next move or change).
  std::string_view rawField(int pos);
  // Stores bytes in a field, adapted to its width as a copy into a widened field needs:
  // C left-aligned (blanks added or cut on the right), N right-aligned (blanks added on the
  // left), D L M exact. The structure change's copy loop uses this with rawField.
  bool putRawField(int pos, std::string_view bytes);

  // ---- position ----
  std::uint32_t recCount();  // re-read from the header in shared mode
  std::uint32_t recNo() const;
  bool goTo(std::uint32_t recNo);  // out of range goes to the phantom record (eof)
  bool goTop();
  bool goBottom();
  bool skip(long long count = 1);
  bool bof() const;
  bool eof() const;
  bool found() const;
  // Re-reads the current record from the file (what others wrote).
  bool refresh();

  // ---- records ----
  bool deleted();
  bool deleteRecord();
  bool recall();
  // Adds a blank record and goes to it. In shared mode it takes the append lock and keeps the
  // new record locked; failure raises code 40 (default allowed: sets NETERR()).
  bool appendBlank();
  // Appends a copy of every record of `source`, in record-number order with the deleted ones and
  // their marks, each field filled as `feeds` (one per field of this table) says, and calls
  // `perRecord(records done)` once per record. Memo fields copied keep their texts: the source's
  // memo file is copied whole into this table's, so this table must still be empty. It works on
  // the files in one sequential pass, so it needs both tables in exclusive use, unencrypted,
  // this one without indexes and the source without filter or active order; otherwise it does
  // nothing and gives nullopt. Failures go to the error handler; the count appended is returned
  // (short when the handler chose "default").
  std::optional<std::uint64_t> appendAllFrom(WorkArea& source, std::span<const FieldFeed> feeds,
                                             const std::function<void(std::uint64_t done)>& perRecord);
  // Appends whole records after the last one: `records` holds their stored bytes, deletion
  // flag first, recordLength() bytes each, written with one write (an import builds its table
  // a megabyte of records at a time so). The area is left at the phantom record. It needs the
  // table in exclusive use, unencrypted and without indexes; otherwise, or when `records` is
  // no whole number of records, it does nothing and gives false. Write failures go to the
  // error handler (false when it chose "default").
  bool appendRecords(std::string_view records);
  // Whether every memo pointer of every record (deleted ones included) points at a block the
  // memo file holds. A pointer past the memo file's end means texts are gone (a truncated or
  // emptied DBT): it is reported to the error handler as a damaged memo file and the result is
  // false. One sequential pass over the records; true at once for a table without memo fields.
  bool verifyMemoPointers();
  bool flush();   // writes the current record, the header and indexes to the OS
  bool commit();  // flush and ask the OS to write to disk
  bool pack();    // REQUIRES exclusive use (code 37 otherwise); rebuilds the open indexes
  bool zap();     // REQUIRES exclusive use

  // Filter: records for which the expression is false are skipped. "" clears it.
  bool setFilter(std::string_view expression);
  const std::string& filterText() const;

  // ---- locks ----
  bool lockRecord(std::uint32_t recNo = 0);  // 0 = current; keeps the other locks of the area
  bool lockFile();
  void unlockRecord(std::uint32_t recNo);
  void unlockAll();
  std::vector<std::uint32_t> lockedRecords() const;
  bool fileLocked() const;

  // ---- indexes (orders are 1-based; 0 = natural order) ----
  bool createIndex(const IndexRequest& request);  // builds, attaches and makes it the active order
  bool attachIndex(std::string_view file);         // ".NTX" added when missing; keeps the active order
  void closeIndexes();
  bool reindex(const std::function<void(std::uint64_t, std::uint64_t)>& progress = {});
  int orderCount() const;
  int order() const;
  bool setOrder(int order);
  std::string orderKey(int order = 0) const;
  // ORDKEYNO / ORDKEYCOUNT: the current record's 1-based position in the active order (0 at
  // the end of file or when the order's FOR condition leaves it out) and the number of keys
  // in it; without an active order, the record number and the record count. Scopes and
  // filters are not applied. A damaged index is raised as any index failure is, and gives 0.
  std::uint64_t keyNo();
  std::uint64_t keyCount();   // key expression text ("" when none); 0 = active
  std::string orderFor(int order = 0) const;
  std::string orderFile(int order = 0) const;  // absolute path of the index file
  std::string orderName(int order = 0) const;  // file name without folder and extension
  bool orderUnique(int order = 0) const;
  bool orderDescending(int order = 0) const;
  // The active key's value for the current record.
  rt::Value keyValue();
  // Seek in the active order. soft: stop on the next greater key when not found; last: the last
  // record with the key. Sets found(). Without an active order raises code 36.
  bool seek(const rt::Value& key, bool soft = false, bool last = false);
  // Scopes of the active order: nil clears one side.
  void setScopeTop(const rt::Value& value);
  void setScopeBottom(const rt::Value& value);
  rt::Value scopeTop() const;
  rt::Value scopeBottom() const;

  // ---- encryption (a scheme of our own; no other program reads encrypted tables) ----
  bool encrypted() const;
  bool encrypt(std::string_view password);  // REQUIRES exclusive use
  bool decrypt(std::string_view password);  // a wrong password raises code 1 and changes nothing

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend class TableStore;
  explicit WorkArea(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class TableStore {
 public:
  TableStore();
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  // ---- driver ----
  std::string defaultDriver() const;
  // A name this store does not provide raises an argument error (code 1) and returns false.
  bool setDefaultDriver(std::string_view name);
  static bool providesDriver(std::string_view name);

  // ---- tables ----
  // Creates an empty table (and its DBT when there is a memo field), replacing an existing file.
  // Bad structures (width 0, a name over 10 characters, too many fields, record too long,
  // unknown type) raise code 20 with an explaining OPERATION and return false.
  // `codePage` is the code-page mark of header byte 29 (0: none; a rebuilt table takes its
  // source's, so that readers that go by the mark decode its texts as before).
  bool create(std::string_view path, const TableStructure& structure, std::string_view driver = {},
              std::uint8_t codePage = 0);
  // Opens a table into a work area. On a sharing conflict raises code 21 with OS code 32 (default
  // allowed); "default" sets NETERR() and returns false.
  bool open(const OpenRequest& request);
  bool netErr() const;
  void setNetErr(bool value);
  // The file the store would open for `path` (".DBF" added when there is no extension, the
  // case-insensitive look-up in its folder, then SET PATH); "" when there is none.
  std::string findTable(std::string_view path) const;
  // True when another process holds the file open (an exclusive open of it would be refused).
  // Raises nothing; a missing file is not in use.
  bool inUseElsewhere(std::string_view path) const;
  // Memory tables: whether one exists, and removing one (with its memo and indexes).
  bool memExists(std::string_view name) const;
  bool memErase(std::string_view name);

  // ---- work areas ----
  int current() const;                        // the selected area number (1 at start)
  bool select(int area);                      // 1..kMaxAreas (an unused area may be selected)
  int select(std::string_view alias);         // selects; returns the number, 0 when none
  int areaOf(std::string_view alias) const;   // 0 when no area has this alias
  int freeArea() const;                       // lowest unused number; 0 when all are used
  WorkArea* area(int number = 0);             // 0 = current; nullptr when nothing is open there
  WorkArea* currentArea() { return area(0); }
  std::string alias(int number = 0) const;    // "" when unused
  void close(int number = 0);                 // 0 = current
  void closeAll();

 private:
  // The table file for an open; on none the handler is asked (a retry looks again); "" when it
  // chose the default.
  std::string locateForOpen(std::string_view wanted);
  // The area an open of `path` under `alias` goes to (closing what is open there when the
  // request reuses the current area); 0 after raising a bad or taken alias or no free area.
  int claimArea(const OpenRequest& request, const std::string& alias, const std::string& path);

  struct State;
  std::unique_ptr<State> state_;
};

// The memo file a table file has beside it by name: the table's name with ".DBT", in the case
// of the table's extension ("riitem.dbf" gives "riitem.dbt"). Nothing is looked up.
std::string memoFileBeside(std::string_view tableFile);

// The memo file of a table file on disk: the table's name with ".DBT" (in the case of the
// table's extension, then in the other case) as the folder holds it; otherwise the one file
// whose name matches that without regard to case. When several files match only that way
// (twins on a case-sensitive file system) the memo is not known: "" and `ambiguous` set.
// "" too when there is none.
std::string findMemoFile(std::string_view tableFile, bool* ambiguous = nullptr);

// The work-area number an alias names when it is written as one ("3", " 12 "): the number, or
// nothing when the alias is not made of digits alone. Numbers too large for any area come back
// as kMaxAreas + 1; 0 and those are no area: the caller checks the range.
std::optional<int> areaNumberIn(std::string_view alias);

// The process-wide store.
TableStore& store();

// Watches table opens from inside: called with the table file's path once it is open and before
// its share-mode lock is taken. The tests use it to change the file under the name at that
// exact point; nothing else installs one.
void observeOpenBeforeLock(std::function<void(const std::string& path)> observer);

}  // namespace ts
