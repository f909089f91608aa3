// The texts of the file-detail map: title keys and sizes. (The map on real files, with owners,
// times and a program's version columns: file_details_posix_test.cpp.)
#include "lib/os/file_details.h"

#include <gtest/gtest.h>

#include "platform/runtime/cp850_literal.h"

namespace los {
namespace {

TEST(FileDetailTexts, TitleKeysAndSizes) {
  EXPECT_EQ(titleKey("Versão do produto"_cp850.str()), "VERSAODOPRODUTO");
  EXPECT_EQ(titleKey("Data de criação"_cp850.str()), "DATADECRIACAO");
  EXPECT_EQ(titleKey("Product Version"), "PRODUCTVERSION");
  struct Case {
    unsigned long long bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},       {532, "532 bytes"},    {1023, "1023 bytes"},    {1024, "1,00 KB"},
      {1340, "1,30 KB"},    {23506, "22,9 KB"},    {1023999, "999 KB"},     {1024000, "0,97 MB"},
      {2400016, "2,28 MB"}, {25000001, "23,8 MB"}, {5ull << 40, "5,00 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace los
