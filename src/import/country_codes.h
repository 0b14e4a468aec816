// The built-in country list looked up by ISO alpha-2 code.
#ifndef DRAVELLO_IMPORT_COUNTRY_CODES_H_
#define DRAVELLO_IMPORT_COUNTRY_CODES_H_

#include <string_view>

#include "data/tables/iso_countries.h"

namespace dravello::importer {

// The first row of IsoCountries whose Alpha2 is code (either letter case), or nullptr when the
// list has none. Thread-safe.
const TypeIsoRecord* FindCountryByAlpha2(std::string_view code);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_COUNTRY_CODES_H_
