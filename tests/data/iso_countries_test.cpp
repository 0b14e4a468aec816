/*
 * Pins down the contents of a fixed table of 250 country rows: selected rows by number, the form
 * of every field, which names occur twice, and places where the order departs from the alphabet.
 * The tests only read the table and reach rows by a number counted from 1 or by walking it whole.
 * Inserting, removing or sorting rows therefore breaks several of them at once, since row numbers,
 * the total and neighbouring pairs are all checked.
 */
#include "data/tables/iso_countries.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace dravello {
namespace {

// Row numbers as the list counts them, from 1.
const TypeIsoRecord& Row(int n) {
  // Valid for n from 1 to 250. An n of 0 would become a huge index after the cast, as size_t has
  // no negative values.
  return IsoCountries[static_cast<size_t>(n - 1)];
}

TEST(IsoCountriesTest, FirstLastAndTellingRows) {
  struct Case {
    int row;
    const char* name;
    const char* alpha2;
    const char* alpha3;
    const char* numeric;
  };
  // Covers both ends, the repeated names and spots where neighbours are easily swapped. Numeric
  // codes are text, so leading zeros count: Afghanistan is "004", not "4".
  const Case cases[] = {
      {1, "ALAND ISLANDS", "AX", "ALA", "248"},
      {2, "AFGHANISTAN", "AF", "AFG", "004"},
      {50, "CONGO, THE DEMOCRATIC REPUBLIC OF THE", "CD", "COD", "180"},
      {51, "CONGO", "CG", "COG", "178"},
      {54, "COTE D'IVOIRE", "CI", "CIV", "384"},
      {55, "CROATIA", "HR", "HRV", "191"},
      {56, "CROATIA", "HR", "HRV", "191"},
      {71, "EUROPEAN UNION", "EU", "EUR", "000"},
      {92, "GUERSNEY", "GG", "GGY", "831"},
      {119, "KOSOVO, REPUBLIC OF", "KS", "KOS", "000"},
      {132, "MACEDONIA, THE FORMER YUGOSLAV REPUBLIC OF", "MK", "MKD", "807"},
      {186, "SAINT HELENA, ASCENSION AND TRISTAN DA CUNHA", "SH", "SHN", "654"},
      {197, "SERBIA AND MONTENEGRO (FORMER YUGOSLAVIA)", "CS", "SCG", "891"},
      {198, "SURINAME", "SR", "SUR", "740"},
      {199, "SERBIA", "RS", "RSB", "688"},
      {212, "SURINAME", "SR", "SUR", "740"},
      {235, "UNITED KINGDOM", "GB", "GBR", "826"},
      {236, "UNITED STATES", "US", "USA", "840"},
      {240, "VANUATU", "VU", "VUT", "548"},
      {241, "HOLY SEE (VATICAN CITY STATE)", "VA", "VAT", "336"},
      {242, "VENEZUELA, BOLIVARIAN REPUBLIC OF", "VE", "VEN", "862"},
      {245, "VIRGIN ISLANDS, U.S.", "VI", "VIR", "850"},
      {250, "ZIMBABWE", "ZW", "ZWE", "716"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Row(c.row).CountryName, c.name) << c.row;
    EXPECT_EQ(Row(c.row).Alpha2, c.alpha2) << c.row;
    EXPECT_EQ(Row(c.row).Alpha3, c.alpha3) << c.row;
    EXPECT_EQ(Row(c.row).NumericCode, c.numeric) << c.row;
  }
}

TEST(IsoCountriesTest, EveryRowIsWellFormed) {
  EXPECT_EQ(IsoCountries.size(), 250u);
  size_t longest = 0;
  for (const TypeIsoRecord& row : IsoCountries) {
    longest = std::max(longest, row.CountryName.size());
    for (const char c : row.CountryName)
      EXPECT_FALSE(c >= 'a' && c <= 'z') << row.CountryName;
    EXPECT_EQ(row.Alpha2.size(), 2u) << row.CountryName;
    EXPECT_EQ(row.Alpha3.size(), 3u) << row.CountryName;
    // A wrong length here ends the whole test, while the other checks in the loop record a failure
    // and go on to the next row.
    ASSERT_EQ(row.NumericCode.size(), 3u) << row.CountryName;
    for (const char c : row.NumericCode)
      EXPECT_TRUE(c >= '0' && c <= '9') << row.CountryName;
    EXPECT_EQ(row.ExtraValue, 0) << row.CountryName;
  }
  // The longest name is SAINT HELENA, ASCENSION AND TRISTAN DA CUNHA with 44 characters. A longer
  // new name must raise this figure.
  EXPECT_EQ(longest, 44u);
}

TEST(IsoCountriesTest, OnlyCroatiaAndSurinameRepeat) {
  // Collects the row numbers under each name, in rising order because n rises. Two names used
  // twice leave 250 - 2 = 248 keys. The size is checked before the lookups, since indexing a map
  // with a missing name would add it.
  std::map<std::string, std::vector<int>> rows;
  for (int n = 1; n <= 250; ++n)
    rows[std::string(Row(n).CountryName)].push_back(n);
  EXPECT_EQ(rows.size(), 248u);
  EXPECT_EQ(rows["CROATIA"], (std::vector<int>{55, 56}));
  EXPECT_EQ(rows["SURINAME"], (std::vector<int>{198, 212}));
  // Distinct countries carry distinct codes; only the two repeated rows share theirs.
  std::map<std::string, int> alpha3;
  for (int n = 1; n <= 250; ++n)
    ++alpha3[std::string(Row(n).Alpha3)];
  // Only Alpha3 is counted. Numeric codes could not pass the same check, because the European
  // Union and Kosovo both carry "000".
  for (const auto& [code, count] : alpha3) {
    EXPECT_EQ(count, (code == "HRV" || code == "SUR") ? 2 : 1) << code;
  }
}

TEST(IsoCountriesTest, KeepsTheTableOrderWhereItIsNotAlphabetical) {
  // Gives the first row with the name, or 0 if there is none. For SURINAME that is 198 and not
  // 212, which is why it sits between 197 and SERBIA at 199 in the checks below.
  auto position = [](std::string_view name) {
    for (int n = 1; n <= 250; ++n) {
      if (Row(n).CountryName == name) return n;
    }
    return 0;
  };
  EXPECT_LT(position("ALAND ISLANDS"), position("AFGHANISTAN"));
  EXPECT_LT(position("CONGO, THE DEMOCRATIC REPUBLIC OF THE"), position("CONGO"));
  EXPECT_EQ(position("SERBIA AND MONTENEGRO (FORMER YUGOSLAVIA)") + 1, position("SURINAME"));
  EXPECT_EQ(position("SURINAME") + 1, position("SERBIA"));
  EXPECT_EQ(position("VANUATU") + 1, position("HOLY SEE (VATICAN CITY STATE)"));
  EXPECT_EQ(position("HOLY SEE (VATICAN CITY STATE)") + 1,
            position("VENEZUELA, BOLIVARIAN REPUBLIC OF"));
}

}  // namespace
}  // namespace dravello
