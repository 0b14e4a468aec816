// The sections and keys of the program's configuration file, Dravello.ini, in one place: the
// database it loads and the entries of the Filter page's three sorted selectors.
#ifndef DRAVELLO_CONFIG_CONFIG_KEYS_H_
#define DRAVELLO_CONFIG_CONFIG_KEYS_H_

#include <cstdint>
#include <string>

namespace dravello {

// The configuration file's name, in the folder the program keeps its data in.
inline constexpr char kConfigFileName[] = "Dravello.ini";

// [BASE] Korvessa: the database file, taken relative to the data folder.
inline constexpr char kDatabaseSection[] = "BASE";
inline constexpr char kDatabaseKey[] = "Korvessa";
// The database name when the key is missing.
inline constexpr char kDefaultDatabaseName[] = "bins_iso_5_0.csv";
// The database a first run names, and the demo database shipped with the program.
inline constexpr char kDemoDatabaseName[] = "bins_iso_demo.csv";

// One selector list: a count key, then the entries under numbered keys prefix + 1 ... prefix + N
// (plain decimal, counting from 1).
struct ListKeys {
  const char* section;
  const char* count_key;
  const char* prefix;
};

// A list entry whose key is missing reads as this text.
inline constexpr char kMissingListEntry[] = "??";

inline constexpr ListKeys kBrandListKeys{"BRANDS", "NumOfBrands", "Brand"};
inline constexpr ListKeys kType1ListKeys{"TYPE1", "NumOfTypes", "Type"};
inline constexpr ListKeys kType2ListKeys{"TYPE2", "NumOfTypes", "Type"};

// The three lists in the order the file holds them: card brand, card type 1, card type 2.
inline constexpr ListKeys kSelectorListKeys[] = {kBrandListKeys, kType1ListKeys, kType2ListKeys};

// The key of the list's entry number `number` (from 1): "Brand1", "Type10", ...
inline std::string ListEntryKey(const ListKeys& keys, int64_t number) {
  return keys.prefix + std::to_string(number);
}

}  // namespace dravello

#endif  // DRAVELLO_CONFIG_CONFIG_KEYS_H_
