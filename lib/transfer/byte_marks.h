// Where the bytes that give a CSV text its shape stand: the separators, the double quotes (and
// those another one follows) and the bytes below 20 (line ends, tabs and other control bytes). A text is classified once, a megabyte at a time, and its lines and
// values are then found by walking the bits rather than the bytes.
//
// Bit i % 64 of word i / 64 stands for byte i. The words cover the text and one more, all bits
// past the text's last byte clear, so a look at the word after a position never falls off.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace transfer {

class ByteMarks {
 public:
  void classify(std::string_view text);

  // The first marked byte of `bits` at `from` or after it, before `end`; `end` when there is
  // none. REQUIRES from <= end <= the length of the text classified.
  static std::size_t next(const std::uint64_t* bits, std::size_t from, std::size_t end) {
    std::size_t w = from / 64;
    std::uint64_t word = bits[w] & (~std::uint64_t{0} << (from % 64));
    while (word == 0) {
      if (++w * 64 >= end) return end;
      word = bits[w];
    }
    const std::size_t at = w * 64 + static_cast<std::size_t>(std::countr_zero(word));
    return at < end ? at : end;
  }
  // How many bytes of `bits` stand in [from, end).
  static std::size_t count(const std::uint64_t* bits, std::size_t from, std::size_t end);

  const std::uint64_t* semicolons() const { return semicolons_.data(); }
  const std::uint64_t* quotes() const { return quotes_.data(); }
  const std::uint64_t* lows() const { return lows_.data(); }  // bytes below 20
  // Quotes that another quote follows, and whether the text has any.
  const std::uint64_t* doubledQuotes() const { return doubled_.data(); }
  bool anyDoubledQuotes() const { return anyDoubled_; }

 private:
  std::vector<std::uint64_t> semicolons_, quotes_, lows_, doubled_;
  bool anyDoubled_ = false;
};

}  // namespace transfer
