#include "data/criteria.h"

#include "data/tables/iso_countries.h"

namespace dravello {

std::vector<std::string> CountryNames() {
  std::vector<std::string> names;
  names.reserve(IsoCountries.size());
  for (const TypeIsoRecord& row : IsoCountries)
    names.emplace_back(row.CountryName);
  return names;
}

}  // namespace dravello
