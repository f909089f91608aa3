// A FieldAccess over in-memory work areas, for the expression language's tests and benchmark
// (the table store installs the real one). Counts name look-ups, so tests can see that a
// compiled expression looks field names up once, not per record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/hooks.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace expr::testing {

class FakeFields : public rt::FieldAccess {
 public:
  struct Area {
    std::string alias;
    std::vector<std::pair<std::string, rt::Value>> fields;
    std::uint64_t generation = 1;
  };

  FakeFields() : previous_(rt::fieldAccess()) { rt::installFieldAccess(this); }
  ~FakeFields() override { rt::installFieldAccess(previous_); }
  FakeFields(const FakeFields&) = delete;
  FakeFields& operator=(const FakeFields&) = delete;

  // Opens an area (numbered from 1 in order of opening) and selects it.
  int open(std::string alias, std::vector<std::pair<std::string, rt::Value>> fields) {
    areas_.push_back(Area{std::move(alias), std::move(fields), nextGeneration_++});
    current_ = static_cast<int>(areas_.size());
    return current_;
  }
  void select(int area) { current_ = area; }
  // Replaces the fields of an area, as reopening another table in it does.
  void reopen(int area, std::vector<std::pair<std::string, rt::Value>> fields) {
    areas_[static_cast<std::size_t>(area - 1)].fields = std::move(fields);
    areas_[static_cast<std::size_t>(area - 1)].generation = nextGeneration_++;
  }
  rt::Value& value(int area, std::size_t pos) { return areas_[static_cast<std::size_t>(area - 1)].fields[pos - 1].second; }
  int lookups() const { return lookups_; }

  int currentArea() override { return current_; }
  int areaByAlias(std::string_view alias) override {
    std::string a = rt::upper(alias);
    for (std::size_t i = 0; i < areas_.size(); ++i)
      if (rt::upper(areas_[i].alias) == a) return static_cast<int>(i + 1);
    if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos && a.size() < 6) {
      int n = std::stoi(a);
      if (n >= 1 && n <= static_cast<int>(areas_.size())) return n;
    }
    return 0;
  }
  int fieldPos(int area, std::string_view name) override {
    ++lookups_;
    if (!valid(area)) return 0;
    const Area& a = areas_[static_cast<std::size_t>(area - 1)];
    std::string n = rt::upper(name);
    for (std::size_t i = 0; i < a.fields.size(); ++i)
      if (a.fields[i].first == n) return static_cast<int>(i + 1);
    return 0;
  }
  rt::Value fieldGet(int area, int pos) override {
    if (!valid(area)) return rt::Value();
    return areas_[static_cast<std::size_t>(area - 1)].fields[static_cast<std::size_t>(pos - 1)].second;
  }
  void fieldPut(int area, int pos, const rt::Value& v) override {
    if (valid(area)) areas_[static_cast<std::size_t>(area - 1)].fields[static_cast<std::size_t>(pos - 1)].second = v;
  }
  std::uint64_t areaGeneration(int area) override {
    return valid(area) ? areas_[static_cast<std::size_t>(area - 1)].generation : 0;
  }

 private:
  bool valid(int area) const { return area >= 1 && area <= static_cast<int>(areas_.size()); }
  rt::FieldAccess* previous_;
  std::vector<Area> areas_;
  int current_ = 0;
  int lookups_ = 0;
  std::uint64_t nextGeneration_ = 1;
};

}  // namespace expr::testing
