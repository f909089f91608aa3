// The fixture of the screen's tests: a screen of its own on the memory backend.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/screen/screen.h"

namespace scr {

struct ScreenTest : ::testing::Test {
  MemoryBackend* mem = nullptr;
  std::unique_ptr<Screen> screen;
  void SetUp() override {
    auto b = std::make_unique<MemoryBackend>();
    mem = b.get();
    screen = std::make_unique<Screen>(std::move(b));
  }
  // The characters of `row` from column `from` to `to`.
  std::string chars(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += screen->cell(row, c).ch;
    return s;
  }
};

}  // namespace scr
