// The built-in country list that fills the Country selector.
#ifndef DRAVELLO_DATA_TABLES_ISO_COUNTRIES_H_
#define DRAVELLO_DATA_TABLES_ISO_COUNTRIES_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace dravello {

// One country row. Only CountryName is read by the program.
struct TypeIsoRecord {
  std::string_view CountryName;  // capital letters, exactly as database files spell it
  std::string_view Alpha2;
  std::string_view Alpha3;
  std::string_view NumericCode;  // three digits with leading zeros
  int32_t ExtraValue;            // 0 in every row
};

// 250 rows in selector order (row 1 of the list is IsoCountries[0]); not alphabetical
// throughout, and "CROATIA" and "SURINAME" occur twice.
extern const std::array<TypeIsoRecord, 250> IsoCountries;

}  // namespace dravello

#endif  // DRAVELLO_DATA_TABLES_ISO_COUNTRIES_H_
