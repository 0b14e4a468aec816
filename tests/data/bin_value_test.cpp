/*
 * Pins the number ReadBinValue gives for a text, then uses that rule to judge SixDigitValue. The
 * table has fixed results, while the later sweep takes its expected values from ReadBinValue, so a
 * failure in the table also puts the sweep in doubt. A rejected text reads as 0, the same as a
 * real zero.
 */
#include "data/bin_value.h"

#include <gtest/gtest.h>

#include <string>

namespace dravello {
namespace {

TEST(ReadBinValueTest, AcceptedAndRejectedForms) {
  struct Case {
    std::string text;
    int64_t value;
  };
  // One sign may come first, then digits or a hexadecimal prefix: "$1E240" is 65536 + 57344 + 512
  // + 64 = 123456. The bounds apply after the sign, so "-$80000000" is accepted while "$80000000"
  // gives 0.
  const Case cases[] = {
      {"412921", 412921},
      {"000001", 1},
      {"+00001", 1},
      {"-12345", -12345},
      {"$1E240", 123456},
      {"$1e240", 123456},
      {"X1E240", 123456},
      {"x1E240", 123456},
      {"0X1E24", 7716},
      {"0x1e24", 7716},
      {"-$10", -16},
      {"+X10", 16},
      {"-0X10", -16},
      {"$FFFFF", 1048575},
      {"0", 0},
      {"000000", 0},
      {"", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"X", 0},
      {"0X", 0},
      {"+$", 0},
      {"+-1", 0},
      {"$-10", 0},
      {"X$1", 0},
      {"00X1", 0},
      {"12A", 0},
      {"$G1", 0},
      {"1 2", 0},
      {" 12", 0},
      {"12 ", 0},
      {"12;", 0},
      {"12345;", 0},
      {"BIN;BR", 0},
      {"#", 0},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483648LL},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"$7FFFFFFF", 2147483647},
      {"$80000000", 0},
      {"-$80000000", -2147483648LL},
      {"99999999999999999999999", 0},
      {"$FFFFFFFFFFFFFFFFFFFF", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadBinValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadBinValueTest, NulInsideTextIsNoDigit) {
  // The literal is split because \03 would be one octal escape. Without the length 4 the text
  // would end at the NUL and read as 12.
  EXPECT_EQ(ReadBinValue(std::string("12\0"
                                     "3",
                                     4)),
            0);
}

// The fast read of six digits agrees with the rule: every byte value at every place, among
// digits and among other bytes.
TEST(SixDigitValueTest, AgreesWithTheRuleForEveryByteAtEveryPlace) {
  for (const std::string base : {"412921", "000000", "999999", "$1E240"}) {
    for (size_t place = 0; place < 6; ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = base;
        text[place] = static_cast<char>(byte);
        bool digits = true;
        for (const char c : text)
          digits = digits && c >= '0' && c <= '9';
        // -1 means "not six digits", even where the rule finds a value: '+' at place 0 of "412921"
        // makes ReadBinValue give 12921, yet -1 is expected.
        EXPECT_EQ(SixDigitValue(text.data()), digits ? ReadBinValue(text) : -1)
            << base << ", byte " << byte << " at " << place;
      }
    }
  }
}

}  // namespace
}  // namespace dravello
