// The seal with salt and nonce given instead of drawn, so that a test can compare the sealed
// bytes of two systems (or of an independent AES-GCM) byte for byte. Never for real secrets: a
// nonce used twice under one key gives the secret away.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

inline constexpr std::size_t kSealSaltAndNonceSize = 16 + 12;

// sealText with `saltAndNonce` (kSealSaltAndNonceSize bytes: the salt, then the nonce).
rt::Result<std::string> sealTextWith(std::string_view key, std::string_view purpose, std::string_view text,
                                     const unsigned char* saltAndNonce);

}  // namespace os
