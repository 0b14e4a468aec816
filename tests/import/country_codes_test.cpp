/*
 * Checks that FindCountryByAlpha2 finds rows of IsoCountries by two-letter code, ignoring case,
 * and gives a null pointer for other codes.
 */
#include "import/country_codes.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace dravello::importer {
namespace {

TEST(CountryCodesTest, CodesFindTheirRows) {
  struct Case {
    std::string code;
    std::string name;  // empty: not found
    std::string alpha3;
  };
  const std::vector<Case> cases = {
      {"DE", "GERMANY", "DEU"},
      {"de", "GERMANY", "DEU"},
      {"gB", "UNITED KINGDOM", "GBR"},
      {"KS", "KOSOVO, REPUBLIC OF", "KOS"},
      {"RS", "SERBIA", "RSB"},
      {"XK", "", ""},
      {"", "", ""},
      {"D", "", ""},
      {"DEU", "", ""},
      {"D1", "", ""},
      {" DE", "", ""},
  };
  for (const Case& c : cases) {
    const TypeIsoRecord* row = FindCountryByAlpha2(c.code);
    if (c.name.empty()) {
      EXPECT_EQ(row, nullptr) << c.code;
    } else {
      // ASSERT ends the test here, as the lines below read through the pointer.
      ASSERT_NE(row, nullptr) << c.code;
      EXPECT_EQ(row->CountryName, c.name);
      EXPECT_EQ(row->Alpha3, c.alpha3);
    }
  }
}

TEST(CountryCodesTest, EveryCodeFindsTheFirstRowWithIt) {
  for (size_t i = 0; i < IsoCountries.size(); ++i) {
    size_t first = 0;
    // Ends at row i at the latest, since that row matches itself. Where a code occurs twice, the
    // earlier row is expected, and comparing addresses tells the two apart.
    while (IsoCountries[first].Alpha2 != IsoCountries[i].Alpha2)
      ++first;
    EXPECT_EQ(FindCountryByAlpha2(IsoCountries[i].Alpha2), &IsoCountries[first])
        << IsoCountries[i].Alpha2;
  }
}

}  // namespace
}  // namespace dravello::importer
