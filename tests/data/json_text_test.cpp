/*
 * Runs a table of byte strings through AppendJsonString, compares each quoted result byte for
 * byte, and cross-checks input and output with IsValidUtf8.
 */
#include "data/json_text.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello {
namespace {

TEST(JsonTextTest, EscapesWhatMustBeEscapedAndReplacesBytesThatAreNoUtf8) {
  // Each rejected byte yields its own U+FFFD (EF BF BD), not each broken sequence: E2 82 before x
  // gives two, then x. The control-byte row passes its length, 3, since a plain literal would end
  // at the leading NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x00\x01\x1F", 3), "\"\\u0000\\u0001\\u001f\""},
      {"\x7F/", "\"\x7F/\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},                                  // never in UTF-8
      {"\x80x", "\"\xEF\xBF\xBDx\""},                                // stray continuation byte
      {"\xC3", "\"\xEF\xBF\xBD\""},                                  // cut short at the end
      {"\xE2\x82x", "\"\xEF\xBF\xBD\xEF\xBF\xBDx\""},                // cut short before x
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // > U+10FFFF
  };
  for (const auto& [text, json] : cases) {
    std::string out;
    AppendJsonString(text, &out);
    EXPECT_EQ(out, json) << text;
    EXPECT_TRUE(IsValidUtf8(out)) << text;
    // The expected text doubles as the validity flag, which works only while no row's input holds
    // a genuine U+FFFD.
    EXPECT_EQ(IsValidUtf8(text), json.find("\xEF\xBF\xBD") == std::string::npos) << text;
  }
}

}  // namespace
}  // namespace dravello
