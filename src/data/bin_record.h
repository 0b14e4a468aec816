// One loaded database line.
#ifndef DRAVELLO_DATA_BIN_RECORD_H_
#define DRAVELLO_DATA_BIN_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dravello {

// The BIN values a database can hold: the six-digit numbers 000000 to 999999.
inline constexpr int32_t kBinSpaceSize = 1'000'000;

namespace internal_record {
// The texts of a record made without a value: every length 0, the separators of the stored form
// (see kRecordTextsHeader below), and readable padding.
inline constexpr char kNoTexts[40] = {0, 0,   0,   0,   0,   0,   0,   0,   0,  0,
                                      0, ';', ';', ';', ';', ';', ';', ';', ';'};
}  // namespace internal_record

// Eleven single-byte text fields of at most 255 bytes each, a to z never among them. The record
// is a view: its texts live in the BinStore that owns it and stay valid until that store changes.
class BinRecord {
 public:
  // Fields in record order. The numbered columns keep the names the program has always used; in
  // the files we ship they hold the issuing bank (3), the country's ISO alpha-2 code (7), its
  // alpha-3 code (8), its numeric code (9), the bank's phone (10) and its web address (11).
  enum Field : uint8_t {
    kBrand,     // column 2, the brand as the file gives it
    kColumn9,   // column 9, numeric country code, leading zeros removed
    kColumn7,   // column 7, alpha-2 country code
    kColumn8,   // column 8, alpha-3 country code
    kCountry,   // column 6
    kBin,       // column 1: the line's first six characters
    kColumn10,  // column 10, bank phone
    kColumn3,   // column 3, issuing bank
    kType1,     // column 4, card type 1
    kType2,     // column 5, card type 2
    kColumn11,  // column 11: the rest of the line, bank web address
    kFieldCount
  };
  static constexpr size_t kMaxFieldLength = 255;

  std::string_view Get(Field f) const {
    if (f == kBin) return BinText();
    return std::string_view(StoredText(f), Length(f));
  }
  std::string_view Brand() const { return Get(kBrand); }
  std::string_view Column9() const { return Get(kColumn9); }
  std::string_view Column7() const { return Get(kColumn7); }
  std::string_view Column8() const { return Get(kColumn8); }
  std::string_view Country() const { return Get(kCountry); }
  std::string_view Bin() const { return Get(kBin); }
  std::string_view Column10() const { return Get(kColumn10); }
  std::string_view Column3() const { return Get(kColumn3); }
  std::string_view Type1() const { return Get(kType1); }
  std::string_view Type2() const { return Get(kType2); }
  std::string_view Column11() const { return Get(kColumn11); }

  // True when the two records share their texts, and so have the same fields, Bin aside: a
  // test of those fields gives both the same answer. (Records with the same texts need not share
  // them.)
  bool SharesTextsWith(const BinRecord& other) const { return text_ == other.text_; }
  // A number that records sharing their texts have in common and others have not, never 0: a
  // key for tables of answers about the texts.
  uintptr_t TextsKey() const { return reinterpret_cast<uintptr_t>(text_); }

  // All eleven fields at once, indexed by Field; cheaper than eleven Get calls.
  std::array<std::string_view, kFieldCount> Fields() const;

  // Column3 to Column11 joined by ";", as they end the record's result line; from Country on,
  // when `from_country`.
  std::string_view LineTail(bool from_country = false) const;

 private:
  friend class BinStore;
  friend class EightDigitTable;
  // A Bin of up to this many bytes is kept in the record itself; a longer one (never from a file,
  // whose Bin has at most six) lives in the record's texts, at its place in the stored form.
  static constexpr size_t kInlineBin = 7;

  size_t Length(size_t f) const { return static_cast<unsigned char>(text_[f]); }
  // Where field f's text starts in the stored form.
  const char* StoredText(Field f) const;
  std::string_view BinText() const {
    if (bin_length_ <= kInlineBin) return std::string_view(bin_, bin_length_);
    return std::string_view(StoredText(kBin), Length(kBin));
  }

  // The record's texts in the store's form (see RecordTexts below). Records whose texts are the
  // same, as those of one issuer often are, share them.
  const char* text_ = internal_record::kNoTexts;
  uint8_t bin_length_ = 0;
  char bin_[kInlineBin] = {};
};
static_assert(sizeof(BinRecord) == 16, "a record is a pointer and its Bin");

// The store's form of a record's texts: kFieldCount length bytes indexed by Field, then the texts
// in kStoredOrder: Brand, Bin, and Column3 to Column11 in line order with a ";" after each but
// the last, so that these read as the end of the record's result line. Bin's length byte is 0
// and its text absent unless the Bin is too long for the record itself. The store keeps 16
// readable bytes after every such block, for copies in 16-byte steps.
inline constexpr size_t kRecordTextsHeader = BinRecord::kFieldCount;
inline constexpr std::array<BinRecord::Field, BinRecord::kFieldCount> kStoredOrder = {
    BinRecord::kBrand,   BinRecord::kBin,      BinRecord::kColumn3, BinRecord::kType1,
    BinRecord::kType2,   BinRecord::kCountry,  BinRecord::kColumn7, BinRecord::kColumn8,
    BinRecord::kColumn9, BinRecord::kColumn10, BinRecord::kColumn11};
// The texts at kStoredOrder's places from kFirstJoined on are joined by ";": so many separators.
inline constexpr size_t kFirstJoined = 2;
inline constexpr size_t kStoredSeparators = BinRecord::kFieldCount - kFirstJoined - 1;
// Bytes of a stored form whose texts have these lengths (indexed by Field), header included.
inline size_t StoredTextsBytes(const std::array<uint8_t, BinRecord::kFieldCount>& lengths) {
  size_t bytes = kRecordTextsHeader + kStoredSeparators;
  for (const uint8_t n : lengths)
    bytes += n;
  return bytes;
}
// Writes the texts of a stored form at out, in kStoredOrder with its separators, and returns the
// end: copy(f, out) writes field f's text at out and returns the end of it.
template <typename Copy>
char* WriteStoredTexts(char* out, Copy&& copy) {
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i) {
    out = copy(kStoredOrder[i], out);
    if (i >= kFirstJoined && i + 1 < BinRecord::kFieldCount) *out++ = ';';
  }
  return out;
}

inline const char* BinRecord::StoredText(Field f) const {
  // Each field's place in kStoredOrder.
  static constexpr std::array<uint8_t, kFieldCount> kPlace = [] {
    std::array<uint8_t, kFieldCount> place{};
    for (size_t i = 0; i < kFieldCount; ++i)
      place[kStoredOrder[i]] = static_cast<uint8_t>(i);
    return place;
  }();
  const char* p = text_ + kRecordTextsHeader;
  const size_t place = kPlace[f];
  for (size_t i = 0; i < place; ++i)
    p += Length(kStoredOrder[i]) + (i >= kFirstJoined ? 1 : 0);
  return p;
}

inline std::array<std::string_view, BinRecord::kFieldCount> BinRecord::Fields() const {
  std::array<std::string_view, kFieldCount> out;
  const char* p = text_ + kRecordTextsHeader;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const Field f = kStoredOrder[i];
    out[f] = std::string_view(p, Length(f));
    p += Length(f) + (i >= kFirstJoined ? 1 : 0);
  }
  if (bin_length_ <= kInlineBin) out[kBin] = std::string_view(bin_, bin_length_);
  return out;
}

inline std::string_view BinRecord::LineTail(bool from_country) const {
  static_assert(kStoredOrder[kFirstJoined] == kColumn3 && kStoredOrder[5] == kCountry);
  const char* begin = text_ + kRecordTextsHeader + Length(kBrand) + Length(kBin);
  size_t size = kStoredSeparators;
  for (size_t i = kFirstJoined; i < kFieldCount; ++i)
    size += Length(kStoredOrder[i]);
  if (from_country) {
    const size_t skipped = Length(kColumn3) + Length(kType1) + Length(kType2) + 3;
    begin += skipped;
    size -= skipped;
  }
  return std::string_view(begin, size);
}

// The eleven texts of a record to be stored, indexed by BinRecord::Field.
using RecordFields = std::array<std::string_view, BinRecord::kFieldCount>;

// True when the record texts at a and b (each in the store's form, b possibly null, which
// nothing equals) are the same; bytes is the size of a's, its header included.
inline bool SameRecordTexts(const char* a, const char* b, size_t bytes) {
  if (b == nullptr) return false;
  return std::memcmp(a, b, kRecordTextsHeader) == 0 &&
         std::memcmp(a + kRecordTextsHeader, b + kRecordTextsHeader, bytes - kRecordTextsHeader) ==
             0;
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_RECORD_H_
