// The SHA-256 digest of a file, for checking that a downloaded program is the one the
// installation expects before it is run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

using Sha256 = std::array<std::uint8_t, 32>;

// The digest of the file's bytes; a Status when it cannot be read.
rt::Result<Sha256> fileSha256(std::string_view path);

// A digest written as 64 hexadecimal digits (either case, blanks around ignored); nullopt for
// anything else.
std::optional<Sha256> parseSha256(std::string_view hex);

// Whether two digests are the same, in a time that does not depend on where they differ.
bool sameDigest(const Sha256& a, const Sha256& b);

}  // namespace os
