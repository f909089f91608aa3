#include "lib/transfer/csv_lines.h"

namespace transfer {

std::string_view readableBytes(std::string_view raw, TextEncoding encoding, bool decode, std::string& buffer) {
  if (!decode) return raw;
  buffer.clear();
  // A piece starts a line, so no UTF-8 sequence runs into it; a byte-order mark at its start
  // is dropped as one inside the text is.
  Cp850Decoder(encoding).decode(raw, buffer);
  return buffer;
}

}  // namespace transfer
