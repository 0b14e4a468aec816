// The record a card number names, where a field of someone's file holds the number: the rule of
// the CSV enrichment, not the Bulk Lookup page's (see bulk_lookup.h).
#ifndef DRAVELLO_DATA_CARD_KEY_H_
#define DRAVELLO_DATA_CARD_KEY_H_

#include <cstdint>
#include <string_view>

#include "data/bin_record.h"
#include "data/bin_store.h"
#include "data/eight_digit_table.h"

namespace dravello {

// The digits a card field starts with once blanks (spaces and tabs) and dashes are taken out,
// at most kCardKeyDigits of them, and their values.
inline constexpr size_t kCardKeyDigits = 8;
struct CardKey {
  int64_t value = -1;  // the first six digits as a number, 0 to 999,999; -1 when fewer
  int64_t eight = -1;  // the first eight digits as a number, 0 to 99,999,999; -1 when fewer
  size_t digits = 0;   // how many digits lead the field, up to kCardKeyDigits
};

// The key of field: its leading digits after blanks and dashes are removed, so that "4111 1111",
// "4111-11" and "411111******1111" all have the value 411111 ("4111 1111 11" also the eight
// digits 41111111). A field whose first six such characters are not all digits has no value
// (-1), one whose first eight are not no eight (-1). Never fails.
CardKey KeyOf(std::string_view field);

// What FindRecordForCard found.
struct CardMatch {
  const BinRecord* record = nullptr;  // nullptr when nothing was found
  int64_t value = -1;  // the six-digit BIN value the record is found at, or its key's prefix
};

// The record the card number in field names: first the record of table (may be nullptr) at the
// eight digits of KeyOf(field), when the field starts with eight and the table holds that key;
// else the one the store holds at its six-digit value, any BIN from 000000 to 999999 (the Bulk
// Lookup page finds only 200000 on). A field without six leading digits names none. This is the
// one place a field's key is resolved. Never fails.
CardMatch FindRecordForCard(const BinStore& store, const EightDigitTable* table,
                            std::string_view field);

// FindRecordForCard in two steps, for loops that fetch the slots of many fields ahead:
// FindRecordForCard(store, table, field) == FindRecordForKey(store, table, KeyOf(field)).
CardMatch FindRecordForKey(const BinStore& store, const EightDigitTable* table, const CardKey& key);

}  // namespace dravello

#endif  // DRAVELLO_DATA_CARD_KEY_H_
