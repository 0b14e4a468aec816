#include "data/card_key.h"

namespace dravello {

CardKey KeyOf(std::string_view field) {
  CardKey key;
  int64_t value = 0;
  for (const char c : field) {
    if (c == ' ' || c == '\t' || c == '-') continue;
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    ++key.digits;
    if (key.digits == 6) key.value = value;
    if (key.digits == kCardKeyDigits) {
      key.eight = value;
      break;
    }
  }
  return key;
}

CardMatch FindRecordForCard(const BinStore& store, const EightDigitTable* table,
                            std::string_view field) {
  return FindRecordForKey(store, table, KeyOf(field));
}

CardMatch FindRecordForKey(const BinStore& store, const EightDigitTable* table,
                           const CardKey& key) {
  CardMatch match;
  if (key.value < 0) return match;
  if (table != nullptr && key.eight >= 0) {
    match.record = table->RecordAt(key.eight);
    if (match.record != nullptr) {
      match.value = key.value;
      return match;
    }
  }
  match.record = store.RecordAt(key.value);
  if (match.record != nullptr) match.value = key.value;
  return match;
}

}  // namespace dravello
