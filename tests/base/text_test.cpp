#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace dravello {
namespace {

TEST(AsciiUpperTest, ChangesOnlyLettersAToZ) {
  for (int c = 0; c < 256; ++c) {
    const char in = static_cast<char>(c);
    const char expected = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : in;
    EXPECT_EQ(AsciiUpper(in), expected) << "byte " << c;
  }
  std::string text = "visa \xe9lectron {z}";
  AsciiUpperInPlace(&text);
  EXPECT_EQ(text, "VISA \xe9LECTRON {Z}");
}

TEST(TrimControlTest, RemovesCodesZeroToThirtyTwoAtBothEndsOnly) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {std::string("\0\x01\t\r\n \x1f abc \x20\0", 13), "abc"},
      {"a b", "a b"},
      {" \x7f ", "\x7f"},          // DEL is no control for the trim
      {"\xa0x\xa0", "\xa0x\xa0"},  // nor is a byte above 127
      {"\xff", "\xff"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrimControl(c.in), c.out) << c.in;
}

TEST(UpperTrimmedTest, TrimsAndUpperCases) {
  EXPECT_EQ(UpperTrimmed("\t 412921;visa;bank \r"), "412921;VISA;BANK");
  EXPECT_EQ(UpperTrimmed(" \n "), "");
}

TEST(CompareSelectorTextTest, FoldsLettersComparesUnsignedBytesPrefixFirst) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"All", "ALL", 0},      {"all", "ATM", -1},  // L < T
      {"DEBIT", "credit", 1}, {"AB", "ABC", -1},   // a prefix sorts first
      {"", "A", -1},          {"", "", 0},
      {"_X", "All", 1},     // '_' (0x5F) after the folded 'A' (0x41)
      {"[X", "a", 1},       // '[' (0x5B) after 'A': letters are folded up, not down
      {"Z", "\xc9", -1},    // bytes above 127 compare unsigned, after ASCII
      {"\xe9", "\xc9", 1},  // only a to z fold
      {"1", "A", -1},
  };
  for (const Case& c : cases) {
    const int r = CompareSelectorText(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    const int back = CompareSelectorText(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(SameTextIgnoringCaseTest, FoldsOnlyAToZ) {
  EXPECT_TRUE(SameTextIgnoringCase("All", "ALL"));
  EXPECT_TRUE(SameTextIgnoringCase("", ""));
  EXPECT_TRUE(SameTextIgnoringCase("debit card", "DEBIT CARD"));
  EXPECT_FALSE(SameTextIgnoringCase("DEBIT", "DEBIT "));
  EXPECT_FALSE(SameTextIgnoringCase("\xe9", "\xc9"));
  EXPECT_FALSE(SameTextIgnoringCase("[", "{"));  // differ by 32 but are no letters
}

}  // namespace
}  // namespace dravello
