// The percentage the import routines write on the bottom row ("Convertendo 42%",
// "Lendo 42%"), drawn only when the whole percentage changes, so a million lines cost a
// hundred screen writes.
#pragma once

#include <cstdint>
#include <string>

namespace transfer {

class PercentLine {
 public:
  // `column` on the last row; in the warning colour (CCORAVISO) when the program set one.
  PercentLine(std::string label, int column);
  void show(std::uint64_t done, std::uint64_t total);

 private:
  std::string label_;
  int column_;
  int shown_ = -1;
};

}  // namespace transfer
