// The built-in table of BIN ranges per card scheme.
#ifndef DRAVELLO_DATA_TABLES_BRAND_TABLE_H_
#define DRAVELLO_DATA_TABLES_BRAND_TABLE_H_

#include <array>
#include <string_view>

namespace dravello {

// The 225 lines of the built-in range table: 25 group headers "[Brand;Column3;Type1;Type2;]",
// each followed by its "NNNNNN-NNNNNN" range lines. Order decides overlaps: first range wins.
extern const std::array<std::string_view, 225> BrandRangeTable;

}  // namespace dravello

#endif  // DRAVELLO_DATA_TABLES_BRAND_TABLE_H_
