// Interop both ways with two independent DBF implementations, Debian's python3-dbfread and
// python3-dbf: every field type, memos, deleted records and code page 850 texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "platform/runtime/text.h"
#include "platform/tablestore/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace ts {
namespace {

using testing::StoreTest;

// One record per line: NOME|VALOR|DATA|OK|OBS|deleted, texts as hex of their code page 850 bytes.
const char* kScript = R"PY(
import sys, datetime
mode, path = sys.argv[1], sys.argv[2]
def hx(s):
    return (s or '').rstrip().encode('cp850').hex()
def line(nome, valor, data, ok, obs, deleted):
    v = 'None' if valor is None else '%.2f' % float(valor)
    d = data.isoformat() if isinstance(data, datetime.date) else 'None'
    print('|'.join([hx(nome), v, d, str(ok), hx(obs), str(deleted)]))
if mode in ('dbfread', 'dbfread-by-mark'):
    # by-mark: no encoding given, dbfread decodes by the table's code-page mark (byte 29)
    from dbfread import DBF
    enc = 'cp850' if mode == 'dbfread' else None
    t = DBF(path, encoding=enc, char_decode_errors='strict', ignore_missing_memofile=False)
    live = [(r, False) for r in t]
    dead = [(r, True) for r in DBF(path, encoding=enc).deleted]
    for r, deleted in live + dead:
        line(r['NOME'], r['VALOR'], r['DATA'], r['OK'], r['OBS'], deleted)
elif mode == 'dbf-read':
    import dbf
    t = dbf.Table(path, codepage='cp850')
    t.open(dbf.READ_ONLY)
    for r in t:
        line(r.nome, r.valor, r.data, r.ok, r.obs, dbf.is_deleted(r))
    t.close()
elif mode == 'dbf-write':
    import dbf
    t = dbf.Table(path, 'NOME C(12); VALOR N(10,2); DATA D; OK L; OBS M', dbf_type='db3', codepage='cp850')
    t.open(dbf.READ_WRITE)
    t.append(('Ação Ç', -1234.5, datetime.date(2024, 2, 29), True, 'memo ã\r\nsegunda linha'))
    t.append(('segundo', 0, None, False, ''))
    t.append(('apagado', 3.25, datetime.date(1999, 12, 31), None, 'x' * 2000))
    dbf.delete(t[2])
    t.close()
)PY";

// The exit status is 0 only when /usr/bin/python3 exists and both modules import; its output is
// discarded, and SetUp skips the test when this is false.
bool havePython() {
  return std::system("/usr/bin/python3 -c 'import dbf, dbfread' >/dev/null 2>&1") == 0;
}

// Reads the command's whole output until end of file. A nonzero status from pclose is appended as
// "<exit N>" so that a failing script changes the compared text. If popen itself fails, the result
// is an empty string.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  // rc is pclose's raw wait status, not the script's exit code: a script exiting with 1 usually
  // shows as "<exit 256>".
  if (rc != 0) out += "\n<exit " + std::to_string(rc) + ">";
  return out;
}

// Mirrors the script's hx(): the text is right-trimmed and each byte is written as two lowercase
// hex digits, high nibble first. For example, "A " becomes "41".
std::string hex(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // Iterating as unsigned char keeps bytes at 0x80 and above positive, so c >> 4 and c & 15 both
  // stay in 0 to 15.
  for (unsigned char c : rt::rtrim(s)) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

class InteropTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // A skip inside SetUp also stops the test body, so no test here runs without both libraries.
    if (!havePython()) GTEST_SKIP() << "/usr/bin/python3 lacks python3-dbf or python3-dbfread";
    script = (dir.path() / "interop.py").string();
    testsupport::writeFile(script, kScript);
  }
  // stderr is merged into the output, so a Python traceback appears in the text the tests compare.
  std::string python(const std::string& mode, const std::string& file) {
    return run("/usr/bin/python3 " + script + " " + mode + " " + file + " 2>&1");
  }
  testsupport::TempDir dir;
  std::string script;
};

struct Row {
  std::string nome;
  double valor;
  rt::Date data;
  int ok;  // 1 true, 0 false
  std::string obs;
  bool deleted;
};

// Builds the line the script prints for a record. VALOR uses the same "%.2f" format. The date goes
// from its DTOS form to ISO form, so 20240229 becomes 2024-02-29, and an empty date becomes None.
// OK is printed as Python's True or False.
std::string expectedLine(const Row& r, bool dbfreadNames) {
  char v[32];
  std::snprintf(v, sizeof v, "%.2f", r.valor);
  std::string d = r.data.isEmpty() ? "None" : r.data.toDtos().substr(0, 4) + "-" + r.data.toDtos().substr(4, 2) + "-" + r.data.toDtos().substr(6, 2);
  (void)dbfreadNames;
  return hex(r.nome) + "|" + v + "|" + d + "|" + (r.ok ? "True" : "False") + "|" + hex(r.obs) + "|" + (r.deleted ? "True" : "False");
}

TEST_F(InteropTest, TheirReadersReadOurTables) {
  std::string path = (dir.path() / "NOSSA").string();
  ASSERT_TRUE(store().create(path, {{"NOME", 'C', 12, 0}, {"VALOR", 'N', 10, 2}, {"DATA", 'D', 8, 0},
                                    {"OK", 'L', 1, 0}, {"OBS", 'M', 10, 0}}));
  ASSERT_TRUE(store().open({path, "", OpenMode::Exclusive}));
  WorkArea& w = *store().currentArea();
  // The deleted row must stay last. The dbfread mode prints live records before deleted ones,
  // while dbf-read prints them in file order, so both match one expected text only in this order.
  const Row rows[] = {
      {"Ação Ç"_cp850, -1234.5, rt::Date::fromYmd(2024, 2, 29), 1, "memo ã\r\nsegunda"_cp850, false},
      {"segundo", 0, rt::Date(), 0, "", false},
      {"três"_cp850, 99999.99, rt::Date::fromYmd(1999, 12, 31), 1, std::string(2000, 'x'), false},
      {"apagado", 3.25, rt::Date::fromYmd(2026, 1, 2), 0, "curto", true},
  };
  for (const Row& r : rows) {
    w.appendBlank();
    w.fieldPut("NOME", rt::Value(r.nome));
    w.fieldPut("VALOR", rt::Value(rt::Number(r.valor, 2)));
    w.fieldPut("DATA", rt::Value(r.data));
    w.fieldPut("OK", rt::Value(r.ok == 1));
    w.fieldPut("OBS", rt::Value(r.obs));
    if (r.deleted) w.deleteRecord();
  }
  store().closeAll();
  std::string want;
  for (const Row& r : rows) want += expectedLine(r, true) + "\n";
  // Both independent readers must produce exactly the same text from the files the store wrote.
  EXPECT_EQ(python("dbfread", path + ".DBF"), want);
  EXPECT_EQ(python("dbf-read", path + ".DBF"), want);
}

TEST_F(InteropTest, WeReadTheirTables) {
  std::string path = (dir.path() / "deles.dbf").string();
  // On success the script prints nothing, so any traceback or exit marker fails this assertion.
  ASSERT_EQ(python("dbf-write", path), "");
  ASSERT_TRUE(store().open({path, "", OpenMode::Shared}));
  WorkArea& w = *store().currentArea();
  EXPECT_EQ(w.structure(), (TableStructure{{"NOME", 'C', 12, 0}, {"VALOR", 'N', 10, 2}, {"DATA", 'D', 8, 0},
                                           {"OK", 'L', 1, 0}, {"OBS", 'M', 10, 0}}));
  const Row rows[] = {
      {"Ação Ç"_cp850, -1234.5, rt::Date::fromYmd(2024, 2, 29), 1, "memo ã\r\nsegunda linha"_cp850, false},
      {"segundo", 0, rt::Date(), 0, "", false},
      {"apagado", 3.25, rt::Date::fromYmd(1999, 12, 31), 0, std::string(2000, 'x'), true},
  };
  // The count includes the deleted third record.
  ASSERT_EQ(w.recCount(), 3u);
  int i = 0;
  // The walk must reach the deleted record too: i must reach 3, and w.deleted() is checked for
  // each row.
  for (w.goTop(); !w.eof(); w.skip(), ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(rt::rtrim(w.fieldGet("NOME").text()), r.nome) << i;
    EXPECT_DOUBLE_EQ(w.fieldGet("VALOR").num().value, r.valor) << i;
    EXPECT_EQ(w.fieldGet("DATA").date(), r.data) << i;
    // The third record was written with OK as None, and it reads here as false.
    EXPECT_EQ(w.fieldGet("OK").logical(), r.ok == 1) << i;
    EXPECT_EQ(w.fieldGet("OBS").text(), r.obs) << i;
    EXPECT_EQ(w.deleted(), r.deleted) << i;
  }
  EXPECT_EQ(i, 3);
  EXPECT_TRUE(errors.empty());
}

// A header written in exclusive use keeps the bytes other writers put there: python3-dbf marks
// its tables with code page 850 (byte 29), and readers without a configured encoding decode
// the texts by that mark.
TEST_F(InteropTest, ExclusiveWritesKeepTheCodePageMark) {
  std::string path = (dir.path() / "deles.dbf").string();
  ASSERT_EQ(python("dbf-write", path), "");
  // Checking the mark before our write shows that the later check proves it was kept, not written
  // by the store.
  ASSERT_EQ(testsupport::readFile(path)[29], '\x02');
  ASSERT_TRUE(store().open({path, "", OpenMode::Exclusive}));
  WorkArea& w = *store().currentArea();
  w.goTop();
  // The change to an existing record and the append, which changes the record count kept in the
  // header, both happen in exclusive use, where the header bytes must survive.
  w.fieldPut("NOME", rt::Value("Ação nova"_cp850.str()));
  w.appendBlank();
  w.fieldPut("NOME", rt::Value("Peça"_cp850.str()));
  store().closeAll();

  EXPECT_EQ(testsupport::readFile(path)[29], '\x02');
  const std::string byMark = python("dbfread-by-mark", path);
  // Decoding by the mark alone must give the same lines, the appended "Peça" record included, as
  // decoding with cp850 given explicitly.
  EXPECT_EQ(byMark, python("dbfread", path));
  // The first column of the first line is the overwritten NOME of record 1.
  EXPECT_EQ(byMark.substr(0, byMark.find('|')), hex("Ação nova"_cp850.str())) << byMark;
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace ts
