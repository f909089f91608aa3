// What the seal gives is opened by an independent AES-GCM (Python's, through a Linux shell).
#include <gtest/gtest.h>

#include <string>

#include "platform/os/sealed_text.h"
#include "tests/support/child_process.h"

namespace os {
namespace {

// Python's own AES-GCM and PBKDF2 (python3-cryptography, hashlib) open what we sealed: the
// cipher is the standard one, laid out as the header says.
TEST(SealedText, AnIndependentAesGcmOpensIt) {
  rt::Result<std::string> sealedValue = sealText("Chave#7", "PROXY_SENHA", "Senha do proxy");
  ASSERT_TRUE(sealedValue.isOk()) << sealedValue.status().message();
  const std::string& s = *sealedValue;
  const std::string script =
      "import base64, hashlib, sys\n"
      "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
      "raw = base64.b64decode(sys.argv[1][4:], validate=True)\n"
      "key = hashlib.pbkdf2_hmac('sha256', sys.argv[2].encode(), raw[:16], 100000, 32)\n"
      "plain = AESGCM(key).decrypt(raw[16:28], raw[28:], sys.argv[3].encode())\n"
      "n = plain[0] * 256 + plain[1]\n"
      "sys.stdout.write(plain[2:2 + n].decode())\n";
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, s, "Chave#7", "PROXY_SENHA"}, &out), 0)
      << out;
  EXPECT_EQ(out, "Senha do proxy");
}

}  // namespace
}  // namespace os
