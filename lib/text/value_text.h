// Any value as the text logs and messages show (X_TO_C, STRTRIM, TRANSFTRIM, MTOC), the
// width a value takes (LENX), and the number in a trimmed text (VALTRIM). Brazilian
// conventions: a decimal comma, "Verdadeiro"/"Falso" for logicals, dates day first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace text {

struct ValueTextOptions {
  std::string separator = ", ";     // between the elements of a list or the pairs of a hash
  bool englishLogicals = false;     // "True"/"False" instead of "Verdadeiro"/"Falso"
  bool trimText = false;            // texts trimmed
  std::optional<int> decimals;      // numbers written with these decimals
};

// X_TO_C: the text of any value (numbers with a decimal comma, nil as "Nil"...).
std::string valueToText(const rt::Value& value, const ValueTextOptions& options = {});

// STRTRIM: the number written trimmed. With a width the text is width + decimals wide
// (REQUIRES decimals with a width); without, the width and decimals of LENX. With
// wholeAsInteger a number without fraction is written as a whole number.
std::string numberToTrimmedText(rt::Number n, std::optional<int> width = std::nullopt,
                                std::optional<int> decimals = std::nullopt, bool wholeAsInteger = false);

// TRANSFTRIM: TRANSFORM with leading blanks removed.
std::string transformTrimmed(const rt::Value& value, std::string_view picture);

// VALTRIM: the number read from the trimmed text (the leading number, as Val() reads it).
rt::Number trimmedTextToNumber(std::string_view text);

// MTOC: a memo text made one line: wrapped at `width`, the lines joined, trimmed, accents
// removed (code page 850 accented letters become plain letters).
std::string memoToLine(std::string_view text, int width = 65);

// LENX: the width and decimals a value takes in its default text.
struct ValueWidth {
  int width = 0;
  int decimals = 0;
  friend bool operator==(const ValueWidth&, const ValueWidth&) = default;
};
ValueWidth valueWidth(const rt::Value& value);

}  // namespace text
