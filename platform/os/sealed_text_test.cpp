#include "platform/os/sealed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/sealed_text_for_tests.h"

namespace os {
namespace {

const std::string kKey = "Chave#7";
const std::string kPurpose = "PROXY_SENHA";

std::string sealed(const std::string& text, const std::string& key = kKey) {
  rt::Result<std::string> s = sealText(key, kPurpose, text);
  EXPECT_TRUE(s.isOk()) << s.status().message();
  return s ? *s : std::string();
}

TEST(SealedText, OpensWithItsKeyAndPurposeOnly) {
  for (const std::string& text : {std::string(), std::string("s"), std::string("Senha com acentos \x87\x83"),
                                  std::string(30, 'x'), std::string(31, 'y'), std::string(300, 'z')}) {
    const std::string s = sealed(text);
    ASSERT_TRUE(s.starts_with("AG1:")) << s;
    rt::Result<std::string> opened = openSealedText(kKey, kPurpose, s);
    ASSERT_TRUE(opened.isOk()) << opened.status().message();
    EXPECT_EQ(*opened, text);
    if (text.size() >= 8) {
      EXPECT_EQ(s.find(text), std::string::npos);
    }

    rt::Result<std::string> wrongKey = openSealedText("Chave#8", kPurpose, s);
    EXPECT_EQ(wrongKey.status().kind(), rt::Status::Kind::Corruption);
    EXPECT_EQ(wrongKey.status().message(), "wrong key or damaged sealed value");
    EXPECT_EQ(openSealedText(kKey, "PROXY_USUARIO", s).status().kind(), rt::Status::Kind::Corruption);
  }
}

TEST(SealedText, EverySealIsNewAndTheLengthIsHiddenUnderThirtyBytes) {
  const std::string a = sealed("segredo"), b = sealed("segredo");
  EXPECT_NE(a, b);
  // Texts up to 30 bytes fill the same 32-byte block: their sealed forms have one length.
  EXPECT_EQ(sealed("").size(), sealed(std::string(30, 'q')).size());
  EXPECT_LT(sealed(std::string(30, 'q')).size(), sealed(std::string(31, 'q')).size());
}

TEST(SealedText, DamagedOrForeignValuesAreRefusedWithTheirReason) {
  const std::string good = sealed("segredo");
  struct Case {
    std::string value;
    rt::Status::Kind kind;
  };
  std::string flipped = good;
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
  // A character of the last full group of four: the last group may end in padding, and the
  // low bits of its last letter carry no data (flipping them changes nothing the cipher sees).
  std::string lastFlipped = good;
  const std::size_t inTag = lastFlipped.size() - 8;
  lastFlipped[inTag] = lastFlipped[inTag] == 'A' ? 'B' : 'A';
  const std::vector<Case> cases = {
      {flipped, rt::Status::Kind::Corruption},                               // a byte of the salt
      {lastFlipped, rt::Status::Kind::Corruption},                           // a byte of the tag
      {good.substr(0, good.size() - 4), rt::Status::Kind::InvalidArgument},  // cut short
      {"segredo", rt::Status::Kind::InvalidArgument},                        // written in the clear
      {"AG1:", rt::Status::Kind::InvalidArgument},
      {"AG1:!!!!", rt::Status::Kind::InvalidArgument},
      {"AG1:" + std::string(88, 'A') + "=A==", rt::Status::Kind::InvalidArgument},
  };
  for (const Case& c : cases) {
    rt::Result<std::string> opened = openSealedText(kKey, kPurpose, c.value);
    EXPECT_EQ(opened.status().kind(), c.kind) << c.value;
  }
  EXPECT_EQ(sealText("", kPurpose, "x").status().kind(), rt::Status::Kind::InvalidArgument);
  EXPECT_EQ(sealText(kKey, kPurpose, std::string(70000, 'x')).status().kind(),
            rt::Status::Kind::InvalidArgument);
}

// The sealed bytes are the same on every system: with salt and nonce fixed, the seal gives
// the value below, which Python's AES-GCM and PBKDF2 (python3-cryptography, hashlib) made from
// the same inputs, and that value opens. So a password sealed on Linux opens on Windows and
// the reverse.
TEST(SealedText, TheSameBytesOnEverySystem) {
  const std::string made =
      "AG1:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaG5YY6j9w5Ml3jJ1d4lCkYYNB+/"
      "c95tfyk8P9e4j9Ze3U9HgYltnAq5nLyw1RNxXZDA==";
  unsigned char saltAndNonce[kSealSaltAndNonceSize];
  for (std::size_t i = 0; i < kSealSaltAndNonceSize; ++i) saltAndNonce[i] = static_cast<unsigned char>(i);
  rt::Result<std::string> s = sealTextWith(kKey, kPurpose, "Senha do proxy", saltAndNonce);
  ASSERT_TRUE(s.isOk()) << s.status().message();
  EXPECT_EQ(*s, made);
  rt::Result<std::string> opened = openSealedText(kKey, kPurpose, made);
  ASSERT_TRUE(opened.isOk()) << opened.status().message();
  EXPECT_EQ(*opened, "Senha do proxy");
}

}  // namespace
}  // namespace os
