#include "import/field_text.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello::importer {
namespace {

struct Case {
  std::string utf8;
  std::string expected;  // Windows-1252
};

// The tests run in the "C" locale, in which glibc transliterates nothing: the letters below that
// become plain ones show that the converter brings its own UTF-8 character rules.
TEST(FieldTextTest, FieldsBecomeWindows1252Columns) {
  const std::vector<Case> cases = {
      {"First Example Bank", "First Example Bank"},
      {"", ""},
      {"  padded \t", "padded"},
      // Separators and control characters.
      {"one;two", "one,two"},
      {"line\nbreak\r\nand\ttab", "line break  and tab"},
      {std::string("nul\0byte", 8), "nul byte"},
      {"del\x7F"
       "byte\x1B",
       "del byte"},
      {"c1\xC2\x85"
       "next\xC2\x9F",
       "c1 next"},  // U+0085, U+009F
      {"line\xE2\x80\xA8"
       "sep",
       "line sep"},  // U+2028
      // Characters Windows-1252 holds.
      {"D\xC3\xBCsseldorf", "D\xFCsseldorf"},  // ü
      {"\xE2\x82\xAC 5 \xE2\x80\x93 \xE2\x80\x9Cq\xE2\x80\x9D", "\x80 5 \x96 \x93q\x94"},
      {"\xC5\xA0koda \xC5\x92uvre", "\x8Akoda \x8Cuvre"},  // Š, Œ
      {"\xC2\xA0nbsp\xC2\xA0", "\xA0nbsp\xA0"},            // U+00A0 is no control
      // Characters it does not hold: transliterated, else "?".
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xF3"
       "dz"},                                        // Łódź
      {"Bu\xC8\x99teni", "Busteni"},                 // ș
      {"\xE6\x9D\xB1\xE4\xBA\xAC Bank", "?? Bank"},  // 東京
      {"a\xCD\xBE"
       "b",
       "a,b"},  // U+037E becomes ";", then ","
      // Bytes that are no UTF-8: each one "?".
      {"\xE9t\xE9", "?t?"},
      {"cut \xE2\x82", "cut ??"},
      {"\xFF\xFE", "??"},
      // Cut to 255 bytes of the result, then trimmed again.
      {std::string(300, 'x'), std::string(255, 'x')},
      {std::string(254, 'x') + "\xC3\xA9"
                               "zz",
       std::string(254, 'x') + "\xE9"},
      {std::string(253, 'x') + "  yy", std::string(253, 'x')},
      {"  " + std::string(255, 'x') + "  ", std::string(255, 'x')},
      // Long fields: leading bytes that become blanks, and what follows the first 255 bytes.
      {std::string("\x7F\t\0 ", 4) + std::string(300, 'x'), std::string(255, 'x')},
      {"x" + std::string(1 << 20, ' ') + "y", "x"},
      {std::string(254, 'x') + "\x01" + std::string(1000, 'y'), std::string(254, 'x')},
      {std::string(255, 'x') + "\x7F" + std::string(1000, 'y'), std::string(255, 'x')},
      {std::string(1000, '\n') + "a;b" + std::string(1000, '\r'), "a,b"},
  };
  FieldText text;
  std::string out = "left over";
  for (const Case& c : cases) {
    text.Convert(c.utf8, &out);
    EXPECT_EQ(out, c.expected) << "input: " << ::testing::PrintToString(c.utf8);
  }
}

TEST(FieldTextTest, UpperCaseCoversWindows1252Letters) {
  const std::vector<Case> cases = {
      {"visa gold", "VISA GOLD"},
      {"\xE9t\xE9 \xFF \x9A\x9C\x9E", "\xC9T\xC9 \x9F \x8A\x8C\x8E"},  // été ÿ šœž
      {"\xE0\xFE", "\xC0\xDE"},                                        // à þ
      {"\xDF \xF7 \xB5 1;[", "\xDF \xF7 \xB5 1;["},                    // ß ÷ µ stay
      {"ALREADY \xC9", "ALREADY \xC9"},
  };
  for (const Case& c : cases) {
    std::string text = c.utf8;
    UpperWindows1252InPlace(&text);
    EXPECT_EQ(text, c.expected) << "input: " << ::testing::PrintToString(c.utf8);
  }
}

}  // namespace
}  // namespace dravello::importer
