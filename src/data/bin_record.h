// One loaded database line.
#ifndef DRAVELLO_DATA_BIN_RECORD_H_
#define DRAVELLO_DATA_BIN_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dravello {

// Eleven single-byte text fields of at most 255 bytes each, a to z never among them. The record
// is a view: its texts live in the BinStore that owns it and stay valid until that store changes.
class BinRecord {
 public:
  // Fields in record order.
  enum Field : uint8_t {
    kBrand,     // column 2, the brand as the file gives it
    kColumn9,   // column 9, leading zeros removed
    kColumn7,   // column 7
    kColumn8,   // column 8
    kCountry,   // column 6
    kBin,       // column 1: the line's first six characters
    kColumn10,  // column 10
    kColumn3,   // column 3
    kType1,     // column 4, card type 1
    kType2,     // column 5, card type 2
    kColumn11,  // column 11: the rest of the line
    kFieldCount
  };
  static constexpr size_t kMaxFieldLength = 255;

  std::string_view Get(Field f) const {
    size_t offset = 0;
    for (int i = 0; i < f; ++i)
      offset += length_[i];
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
      out[i] = std::string_view(p, length_[i]);
      p += length_[i];
    }
    return out;
  }

 private:
  friend class BinStore;
  const char* text_ = nullptr;  // the fields' bytes, back to back in record order
  std::array<uint8_t, kFieldCount> length_{};
};

// The eleven texts of a record to be stored, indexed by BinRecord::Field.
using RecordFields = std::array<std::string_view, BinRecord::kFieldCount>;

}  // namespace dravello

#endif  // DRAVELLO_DATA_BIN_RECORD_H_
