#include "lib/tables/record_copy.h"

#include "lib/text/value_text.h"
#include "platform/tablestore/table_store.h"

namespace tables {

namespace {

enum class Transfer {
  Fill,   // store the plan's fill value
  Raw,    // the stored bytes, adapted to the width (same type; numbers with the same decimals)
  Value,  // through the value (memos, numbers whose decimals change)
  None,   // a new field without fill value: stays blank
};

std::vector<Transfer> transfersFor(ts::WorkArea& source, ts::WorkArea& target, const CopyPlan& plan) {
  const ts::TableStructure& from = source.structure();
  const ts::TableStructure& to = target.structure();
  std::vector<Transfer> t(to.size(), Transfer::None);
  for (std::size_t n = 0; n < to.size(); ++n) {
    if (n < plan.fills.size() && plan.fills[n] && fillIsStored(*plan.fills[n])) {
      t[n] = Transfer::Fill;
    } else if (n < from.size()) {
      bool sameKind = from[n].type == to[n].type;
      bool memo = to[n].type == 'M';
      bool sameDecimals = from[n].decimals == to[n].decimals;
      t[n] = sameKind && !memo && (to[n].type != 'N' || sameDecimals) ? Transfer::Raw : Transfer::Value;
    }
  }
  return t;
}

// The same transfers as byte feeds for the table store's one-pass copy; nullopt when a field
// needs its value converted (numbers whose decimals change).
std::optional<std::vector<ts::FieldFeed>> feedsFor(ts::WorkArea& source, ts::WorkArea& target,
                                                   const std::vector<Transfer>& transfers, const CopyPlan& plan) {
  std::vector<ts::FieldFeed> feeds(transfers.size());
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    const int pos = static_cast<int>(i) + 1;
    switch (transfers[i]) {
      case Transfer::Fill:
        feeds[i] = {ts::FieldFeed::Kind::Fixed, 0, *plan.fills[i]};
        break;
      case Transfer::Value:
        if (source.structure()[i].type != 'M' || target.structure()[i].type != 'M') return std::nullopt;
        [[fallthrough]];
      case Transfer::Raw:
        feeds[i] = {ts::FieldFeed::Kind::Copy, pos, {}};
        break;
      case Transfer::None:
        break;
    }
  }
  return feeds;
}

// Record by record through the work areas: what the one-pass copy cannot do.
std::uint64_t copyEachRecord(ts::WorkArea& source, ts::WorkArea& target, const CopyPlan& plan,
                             const std::vector<Transfer>& transfers, std::uint64_t total,
                             const CopyProgress& progress) {
  std::uint64_t copied = 0;
  source.goTop();
  while (!source.eof()) {
    ++copied;
    if (progress) progress(copied, total);
    if (!target.appendBlank()) return copied - 1;
    for (std::size_t i = 0; i < transfers.size(); ++i) {
      int pos = static_cast<int>(i) + 1;
      bool ok = true;
      switch (transfers[i]) {
        case Transfer::Fill: ok = target.fieldPut(pos, *plan.fills[i]); break;
        case Transfer::Raw: ok = target.putRawField(pos, source.rawField(pos)); break;
        case Transfer::Value: ok = target.fieldPut(pos, source.fieldGet(pos)); break;
        case Transfer::None: break;
      }
      if (!ok) return copied - 1;
    }
    if (source.deleted() && !target.deleteRecord()) return copied - 1;
    source.skip(1);
  }
  return copied;
}

}  // namespace

bool fillIsStored(const rt::Value& fill) {
  std::string text = text::valueToText(fill);
  return !text.empty() && text[0] != '0';
}

std::uint64_t copyRecords(ts::WorkArea& source, ts::WorkArea& target, const CopyPlan& plan,
                          std::uint64_t total, const CopyProgress& progress) {
  const std::vector<Transfer> transfers = transfersFor(source, target, plan);
  if (std::optional<std::vector<ts::FieldFeed>> feeds = feedsFor(source, target, transfers, plan)) {
    std::optional<std::uint64_t> copied = target.appendAllFrom(source, *feeds, [&](std::uint64_t done) {
      if (progress) progress(done, total);
    });
    if (copied) return *copied;
  }
  return copyEachRecord(source, target, plan, transfers, total, progress);
}

}  // namespace tables
