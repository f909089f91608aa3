// Work areas: pack, zap, and the whole-table encryption.
//
// Encryption (our own scheme; no other program reads encrypted tables): the key and a base
// counter come from PBKDF2-HMAC-SHA256 of the password and an 8-byte random salt kept in the
// header; every record's bytes after the deletion flag are AES-256-CTR encrypted with the base
// counter's first four bytes mixed with the record number. The header keeps the salt and four
// bytes of the derived material to recognise the password; the password itself is never stored.
// The deletion flags stay readable, and memo texts stay as they are (their pointers are hidden).
#include <cstring>

#include "platform/os/cipher.h"
#include "platform/tablestore/area_impl.h"
#include "platform/tablestore/dbt_memo.h"

namespace ts {

namespace {
constexpr int kKdfRounds = 20000;

struct CryptKey {
  unsigned char key[32];
  unsigned char iv[16];
  std::uint32_t check;
};

bool deriveKey(std::string_view password, const std::string& salt, CryptKey& out) {
  unsigned char material[52];
  if (!os::pbkdf2Sha256(password, salt, kKdfRounds, material, sizeof material)) return false;
  std::memcpy(out.key, material, 32);
  std::memcpy(out.iv, material + 32, 16);
  out.check = dbf::getU32(material + 48);
  return true;
}

// XORs every record's data bytes with its key stream (the same call encrypts and decrypts).
rt::Status transformRecords(WorkArea::Impl& a, const CryptKey& k) {
  const std::size_t rl = a.header.recordLength;
  const std::uint32_t perChunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, (1 << 20) / rl));
  std::vector<char> buf;
  rt::Status result;
  for (std::uint32_t first = 1; first <= a.header.count && result; first += perChunk) {
    std::uint32_t n = std::min(perChunk, a.header.count - first + 1);
    buf.resize(static_cast<std::size_t>(n) * rl);
    result = a.dbf->readExact(a.recordOffset(first), buf.data(), buf.size());
    for (std::uint32_t i = 0; i < n && result; ++i) {
      unsigned char iv[16];
      std::memcpy(iv, k.iv, 16);
      std::uint32_t rec = first + i;
      for (int b = 0; b < 4; ++b) iv[b] ^= static_cast<unsigned char>(rec >> (8 * b));
      auto* data = reinterpret_cast<unsigned char*>(buf.data() + static_cast<std::size_t>(i) * rl + 1);
      if (!os::aes256Ctr(k.key, iv, data, rl - 1))
        result = rt::Status::error(rt::Status::Kind::IoError, 0, "cipher failure");
    }
    if (result) result = a.dbf->writeAt(a.recordOffset(first), buf.data(), buf.size());
  }
  return result;
}

// Exclusive use, or the file lock taken for the time of the operation.
bool holdWholeTable(WorkArea& w, WorkArea::Impl& a, std::string_view operation, bool& tookLock) {
  tookLock = false;
  if (!a.writable()) {
    a.raiseSimple(rt::ErrorCode::ReadOnly, subcode::kReadOnly, operation);
    return false;
  }
  if (!a.shared() || a.fileLock) return true;
  if (w.lockFile()) {
    tookLock = true;
    return true;
  }
  a.raiseSimple(rt::ErrorCode::ShareExclusive, subcode::kShared, operation);
  return false;
}

bool requireExclusive(WorkArea::Impl& a, std::string_view operation) {
  if (!a.writable()) {
    a.raiseSimple(rt::ErrorCode::ReadOnly, subcode::kReadOnly, operation);
    return false;
  }
  if (a.shared()) {
    a.raiseSimple(rt::ErrorCode::ShareExclusive, subcode::kShared, operation);
    return false;
  }
  return true;
}

void dropWindow(WorkArea::Impl& a) {
  a.winFirst = 0;
  a.winCount = 0;
  a.win.clear();
  a.winDirty = false;
}
}  // namespace

bool WorkArea::encrypted() const { return impl_->header.encrypted; }

bool WorkArea::encrypt(std::string_view password) {
  Impl& a = *impl_;
  if (a.header.encrypted || password.empty()) {
    a.raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, "ENCRYPT", true);
    return false;
  }
  bool tookLock;
  if (!holdWholeTable(*this, a, "ENCRYPT", tookLock)) return false;
  rt::Status s = a.flushAll();
  dropWindow(a);
  std::string salt(dbf::kCryptSaltSize, '\0');
  CryptKey k;
  if (s && !os::secureRandom(reinterpret_cast<unsigned char*>(salt.data()), salt.size()))
    s = rt::Status::error(rt::Status::Kind::IoError, 0, "no random salt");
  if (s && !deriveKey(password, salt, k)) s = rt::Status::error(rt::Status::Kind::IoError, 0, "key derivation failed");
  if (s && a.shared()) s = a.readCount();
  if (s) s = transformRecords(a, k);
  if (s) {
    a.header.encrypted = true;
    a.header.cryptSalt = salt;
    a.header.cryptCheck = k.check;
    char h[dbf::kHeaderSize];
    if (a.shared()) s = a.readCount();
    dbf::encodeFixedHeader(a.header, h);
    if (s) s = a.dbf->writeAt(0, h, sizeof h);
  }
  if (tookLock) unlockAll();
  if (!s) {
    a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "ENCRYPT", false, true);
    return false;
  }
  a.loadRecord(a.eof ? 0 : a.recNo);
  return true;
}

bool WorkArea::decrypt(std::string_view password) {
  Impl& a = *impl_;
  if (!a.header.encrypted) return true;
  CryptKey k;
  if (!deriveKey(password, a.header.cryptSalt, k) || k.check != a.header.cryptCheck) {
    a.raiseSimple(rt::ErrorCode::Argument, subcode::kArgument, "DECRYPT", true);
    return false;
  }
  bool tookLock;
  if (!holdWholeTable(*this, a, "DECRYPT", tookLock)) return false;
  rt::Status s = a.flushAll();
  dropWindow(a);
  if (s && a.shared()) s = a.readCount();
  if (s) s = transformRecords(a, k);
  if (s) {
    a.header.clearEncryption();
    char h[dbf::kHeaderSize];
    dbf::encodeFixedHeader(a.header, h);
    s = a.dbf->writeAt(0, h, sizeof h);
  }
  if (tookLock) unlockAll();
  if (!s) {
    a.raise(rt::ErrorCode::Write, subcode::kWrite, s, "DECRYPT", false, true);
    return false;
  }
  a.loadRecord(a.eof ? 0 : a.recNo);
  return true;
}

namespace {
// Moves the live records down over the deleted ones, a megabyte at a time (a write never
// passes the part not yet read), then writes the new count and cuts the file after them.
rt::Status packInPlace(WorkArea::Impl& a) {
  rt::Status s = a.flushAll();
  dropWindow(a);
  const std::size_t rl = a.header.recordLength;
  const std::uint32_t perChunk = static_cast<std::uint32_t>(std::max<std::size_t>(1, (1 << 20) / rl));
  std::vector<char> buf;
  std::uint32_t kept = 0;
  for (std::uint32_t first = 1; s && first <= a.header.count; first += perChunk) {
    std::uint32_t n = std::min(perChunk, a.header.count - first + 1);
    buf.resize(static_cast<std::size_t>(n) * rl);
    s = a.dbf->readExact(a.recordOffset(first), buf.data(), buf.size());
    std::size_t out = 0;
    for (std::uint32_t i = 0; s && i < n; ++i) {
      const char* r = buf.data() + static_cast<std::size_t>(i) * rl;
      if (r[0] == dbf::kDeletedMark) continue;
      if (out != static_cast<std::size_t>(i) * rl) std::memmove(buf.data() + out, r, rl);
      out += rl;
    }
    if (s && out > 0) s = a.dbf->writeAt(a.recordOffset(kept + 1), buf.data(), out);
    kept += static_cast<std::uint32_t>(out / rl);
  }
  if (s) {
    a.header.count = kept;
    s = a.writeHeader();
  }
  if (s) s = a.dbf->truncate(a.recordOffset(kept + 1) + 1);
  return s;
}

// Empties the table and its memo file (a new memo header).
rt::Status zapFiles(WorkArea::Impl& a) {
  a.recordDirty = false;
  dropWindow(a);
  a.header.count = 0;
  rt::Status s = a.writeHeader();
  if (s) s = a.dbf->truncate(a.recordOffset(1) + 1);
  if (s && a.dbt) {
    std::string h = dbt::newHeader();
    a.memoCache = dbt::MemoCache{};
    s = a.dbt->truncate(0);
    if (s) s = a.dbt->writeAt(0, h.data(), h.size());
  }
  return s;
}
}  // namespace

bool WorkArea::pack() {
  Impl& a = *impl_;
  if (!requireExclusive(a, "PACK")) return false;
  if (!a.untilDone({rt::ErrorCode::Write, subcode::kWrite, "PACK"}, [&] { return packInPlace(a); })) return false;
  a.headerDirty = false;
  reindex();
  goTop();
  return true;
}

bool WorkArea::zap() {
  Impl& a = *impl_;
  if (!requireExclusive(a, "ZAP")) return false;
  if (!a.untilDone({rt::ErrorCode::Write, subcode::kWrite, "ZAP"}, [&] { return zapFiles(a); })) return false;
  a.headerDirty = false;
  reindex();
  goTop();
  return true;
}

}  // namespace ts
