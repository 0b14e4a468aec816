#include "import/windows1252.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello::importer {
namespace {

std::string Windows1252(std::string_view utf8) {
  std::string out;
  AppendUtf8AsWindows1252(utf8, &out);
  return out;
}

// UTF-8 of one code point.
std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

// Every character of the code page becomes its own byte: bytes 0x00 to 0x7F and 0xA0 to 0xFF are
// their code points, and the 27 of 0x80 to 0x9F that are assigned are these.
TEST(Windows1252Test, EveryCharacterOfTheCodePageBecomesItsByte) {
  constexpr char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  for (int b = 0; b < 256; ++b) {
    char32_t code = static_cast<char32_t>(b);
    if (b >= 0x80 && b < 0xA0) {
      code = kHigh[b - 0x80];
      if (code == 0) continue;  // 0x81, 0x8D, 0x8F, 0x90, 0x9D: no character
    }
    EXPECT_EQ(Windows1252(Utf8(code)), std::string(1, static_cast<char>(b))) << "byte " << b;
  }
}

// Every byte reads back as the character it stands for: the code page's own, and the undefined
// five as the C1 code points of their value; UTF-8 written so turns back into the same bytes.
TEST(Windows1252Test, EveryByteBecomesItsCharacterInUtf8) {
  constexpr char32_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  std::string all;
  std::string expected;
  for (int b = 0; b < 256; ++b) {
    const char32_t code = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : static_cast<char32_t>(b);
    std::string utf8;
    AppendWindows1252AsUtf8(std::string(1, static_cast<char>(b)), &utf8);
    EXPECT_EQ(utf8, Utf8(code)) << "byte " << b;
    all.push_back(static_cast<char>(b));
    expected += Utf8(code);
  }
  std::string utf8 = "kept:";
  AppendWindows1252AsUtf8(all, &utf8);
  EXPECT_EQ(utf8, "kept:" + expected);
}

TEST(Windows1252Test, OtherCharactersAreTransliteratedElseAQuestionMark) {
  struct Case {
    char32_t code;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0x0141, "L"},  {0x0142, "l"},     {0x0111, "d"},  // Ł ł đ
      {0x0219, "s"},  {0x021B, "t"},     {0x0103, "a"},  // ș ț ă
      {0x1EBF, "e"},  {0x01C5, "D\x9E"},                 // ế, ǅ keeps ž
      {0xFB01, "fi"}, {0x2460, "1"},     {0xFF21, "A"},  // ﬁ ① Ａ
      {0x037E, ";"},  {0x2011, "-"},     {0x2044, "/"},
      {0x2009, " "},  {0x200B, ""},      {0xFEFF, ""},   // thin space, zero-width, BOM
      {0x0080, "?"},  {0x0394, "?"},     {0x6771, "?"},  // C1 control, Δ, 東
      {0x1F600, "?"}, {0x10FFFF, "?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Windows1252(Utf8(c.code)), c.expected)
        << "U+" << std::hex << static_cast<uint32_t>(c.code);
  }
}

// Each byte that is no part of well-formed UTF-8 becomes one "?", and the text after it is read
// on from the next byte.
TEST(Windows1252Test, EachByteOfMalformedUtf8IsAQuestionMark) {
  struct Case {
    std::string utf8;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"\x80", "?"},                 // a continuation byte alone
      {"\xC3", "?"},                 // cut short at the end
      {"\xC3x", "?x"},               // cut short before ASCII
      {"\xE2\x82", "??"},            // three bytes cut after two
      {"\xC0\x80", "??"},            // overlong NUL
      {"\xE0\x80\xAF", "???"},       // overlong "/"
      {"\xED\xA0\x80", "???"},       // a surrogate
      {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
      {"\xF5\xFF", "??"},            // bytes never used
      {"a\xC3\xA9\xE9"
       "b",
       "a\xE9?b"},  // é, then a Latin-1 byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Windows1252(c.utf8), c.expected) << ::testing::PrintToString(c.utf8);
  }
  std::string out = "kept ";
  AppendUtf8AsWindows1252("\xC3\xBC", &out);
  EXPECT_EQ(out, "kept \xFC");  // appends
}

}  // namespace
}  // namespace dravello::importer
