// The record a card number names, where a field of someone's file holds the number: the rule of
// the CSV enrichment, not the Bulk Lookup page's (see bulk_lookup.h).
#ifndef DRAVELLO_DATA_CARD_KEY_H_
#define DRAVELLO_DATA_CARD_KEY_H_

#include <cstdint>
#include <string_view>

#include "data/bin_record.h"
#include "data/bin_store.h"

namespace dravello {

// The digits a card field starts with once blanks (spaces and tabs) and dashes are taken out,
// at most kCardKeyDigits of them, and their value.
inline constexpr size_t kCardKeyDigits = 6;
struct CardKey {
  int64_t value = -1;  // the first six digits as a number, 0 to 999,999; -1 when fewer
  size_t digits = 0;   // how many digits lead the field, up to kCardKeyDigits
};

// The key of field: its leading digits after blanks and dashes are removed, so that "4111 1111",
// "4111-11" and "411111******1111" all have the key 411111. A field whose first six such
// characters are not all digits has no value (-1). Never fails.
CardKey KeyOf(std::string_view field);

// What FindRecordForCard found.
struct CardMatch {
  const BinRecord* record = nullptr;  // nullptr when nothing was found
  int64_t value = -1;                 // the six-digit BIN value the record is found at
};

// The record the card number in field names: the one the store holds at the value of
// KeyOf(field), any BIN from 000000 to 999999 (the Bulk Lookup page finds only 200000 on). A
// field without six leading digits names none. This is the one place a field's key is resolved:
// a lookup of eight-digit BINs, once the database holds such a table, belongs here as the first
// step (a field whose first eight characters are digits naming an eight-digit key; KeyOf then
// keeps eight digits), before this six-digit one; no such table exists yet, so every field takes
// the six-digit step. Never fails.
CardMatch FindRecordForCard(const BinStore& store, std::string_view field);

// FindRecordForCard in two steps, for loops that fetch the slots of many fields ahead:
// FindRecordForCard(store, field) == FindRecordForKey(store, KeyOf(field)).
CardMatch FindRecordForKey(const BinStore& store, const CardKey& key);

}  // namespace dravello

#endif  // DRAVELLO_DATA_CARD_KEY_H_
