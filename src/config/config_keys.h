// The sections and keys of the program's configuration file, Dravello.ini: those of the database
// it loads; each list of the Filter page's selectors has its keys in the criteria table.
#ifndef DRAVELLO_CONFIG_CONFIG_KEYS_H_
#define DRAVELLO_CONFIG_CONFIG_KEYS_H_

#include <cstdint>
#include <string>

#include "data/criteria.h"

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

// A list entry whose key is missing reads as this text.
inline constexpr char kMissingListEntry[] = "??";

// The keys of the card brand, card type 1 and card type 2 lists.
inline constexpr ListKeys kBrandListKeys = kFilterCriteria[CriterionIndex("brand")].keys;
inline constexpr ListKeys kType1ListKeys = kFilterCriteria[CriterionIndex("type1")].keys;
inline constexpr ListKeys kType2ListKeys = kFilterCriteria[CriterionIndex("type2")].keys;

// The key of the list's entry number `number` (from 1): "Brand1", "Type10", ...
inline std::string ListEntryKey(const ListKeys& keys, int64_t number) {
  return keys.prefix + std::to_string(number);
}

}  // namespace dravello

#endif  // DRAVELLO_CONFIG_CONFIG_KEYS_H_
