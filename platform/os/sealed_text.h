// A short secret (the proxy password) kept in a settings file enciphered under an
// installation key: AES-256-GCM (libcrypto on Linux, CNG on Windows: the same bytes, so a
// value sealed on one opens on the other), so a wrong key or a changed byte is detected and
// nothing but the original text ever comes out.
//
// Sealed form, one line of text that fits a KEY=value settings file:
//
//   "AG1:" base64( salt[16] | nonce[12] | cipher text[n] | tag[16] )
//
//   key      PBKDF2-HMAC-SHA256(installation key text, salt, kKeyRounds) -> 32 bytes
//   plain    length[2, big-endian] | text | zero bytes up to a multiple of 32, so the stored
//            length tells nothing of the text's length below that
//   purpose  bound to the cipher text as additional data: a value sealed for one setting does
//            not open as another
//
// Salt and nonce are new random bytes at every seal, so sealing the same text twice gives two
// different values.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/status.h"

namespace os {

inline constexpr std::string_view kSealedPrefix = "AG1:";
inline constexpr int kKeyRounds = 100000;

// The sealed form of `text`. Fails (InvalidArgument) for an empty key or a text longer than
// 65535 bytes, (IoError) when the cipher library fails.
rt::Result<std::string> sealText(std::string_view key, std::string_view purpose, std::string_view text);

// The text a sealed value holds. Fails with InvalidArgument when the value is not of the
// sealed form (not one of ours, or cut short), with Corruption when the key is not the one it
// was sealed with or a byte of it was changed (the cipher cannot tell these apart).
rt::Result<std::string> openSealedText(std::string_view key, std::string_view purpose,
                                       std::string_view sealed);

}  // namespace os
