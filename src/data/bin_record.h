// One loaded database line.
#ifndef DRAVELLO_DATA_BIN_RECORD_H_
#define DRAVELLO_DATA_BIN_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace dravello {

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
    size_t offset = 0;
    for (int i = 0; i < f; ++i)
      offset += length_[i];
    if (f > kBin) offset -= length_[kBin];
    return std::string_view(text_ + offset, length_[f]);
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

  // All eleven fields at once, indexed by Field; cheaper than eleven Get calls.
  std::array<std::string_view, kFieldCount> Fields() const {
    std::array<std::string_view, kFieldCount> out;
    const char* p = text_;
    for (size_t i = 0; i < kFieldCount; ++i) {
      if (i == kBin) {
        out[i] = BinText();
        continue;
      }
      out[i] = std::string_view(p, length_[i]);
      p += length_[i];
    }
    return out;
  }

 private:
  friend class BinStore;
  // A Bin of up to this many bytes is kept in the record itself; a longer one (never from a file,
  // whose Bin has at most six) lives in the store, and bin_ holds a pointer to it.
  static constexpr size_t kInlineBin = 13;

  std::string_view BinText() const {
    const size_t n = length_[kBin];
    if (n <= kInlineBin) return std::string_view(bin_, n);
    const char* p;
    std::memcpy(&p, bin_, sizeof p);
    return std::string_view(p, n);
  }

  // Every field but Bin, back to back in record order. Records whose texts are the same (lines
  // that differ only in their BIN, as neighbouring lines of one issuer often do) share them. The
  // store keeps 16 readable bytes after every text, for copies in 16-byte steps.
  const char* text_ = nullptr;
  std::array<uint8_t, kFieldCount> length_{};
  char bin_[kInlineBin] = {};
};

// The eleven texts of a record to be stored, indexed by BinRecord::Field.
using RecordFields = std::array<std::string_view, BinRecord::kFieldCount>;

// True when the record texts at a, with lengths la, equal those at b, with lengths lb, Bin left
// out of both (its length not compared): a record may then share b's texts. bytes is the sum of
// la's lengths but Bin's; b may be null (no texts yet), which nothing equals.
inline bool SameRecordTexts(const char* a, const std::array<uint8_t, BinRecord::kFieldCount>& la,
                            const char* b, const std::array<uint8_t, BinRecord::kFieldCount>& lb,
                            size_t bytes) {
  if (b == nullptr) return false;
  for (size_t f = 0; f < BinRecord::kFieldCount; ++f) {
    if (f != BinRecord::kBin && la[f] != lb[f]) return false;
  }
  return std::memcmp(a, b, bytes) == 0;
}

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_RECORD_H_
