// One loaded database line.
#ifndef DRAVELLO_DATA_BIN_RECORD_H_
#define DRAVELLO_DATA_BIN_RECORD_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dravello {

// The BIN values a database can hold: the six-digit numbers 000000 to 999999.
inline constexpr int32_t kBinSpaceSize = 1'000'000;

namespace internal_record {
// The texts of a record made without a value: every text empty, the header of the stored form
// (see kRecordTextsHeader below) giving joined texts of 8 bytes, its separators, then readable
// padding.
inline constexpr char kNoTexts[32] = {0, 0, 8, 0, ';', ';', ';', ';', ';', ';', ';', ';'};

// Bit k set where byte k of the 16 bytes at p is ";".
inline uint32_t SemicolonMask16(const char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
#else
  uint32_t mask = 0;
  for (int i = 0; i < 16; ++i)
    mask |= static_cast<uint32_t>(p[i] == ';') << i;
  return mask;
#endif
}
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
  // The bytes of the header of the texts' stored form (kRecordTextsHeader, below).
  static constexpr size_t kRecordHeader = 4;

  // A record of empty texts and an empty Bin.
  BinRecord() { SetTexts(internal_record::kNoTexts); }

  std::string_view Get(Field f) const;
  std::string_view Brand() const {
    const char* const t = Texts();
    return std::string_view(t + kRecordHeader, static_cast<unsigned char>(t[0]));
  }
  std::string_view Column9() const { return Get(kColumn9); }
  std::string_view Column7() const { return Get(kColumn7); }
  std::string_view Column8() const { return Get(kColumn8); }
  std::string_view Country() const { return Get(kCountry); }
  std::string_view Bin() const { return BinText(); }
  std::string_view Column10() const { return Get(kColumn10); }
  std::string_view Column3() const { return Get(kColumn3); }
  std::string_view Type1() const { return Get(kType1); }
  std::string_view Type2() const { return Get(kType2); }
  std::string_view Column11() const { return Get(kColumn11); }

  // True when the two records share their texts, and so have the same fields, Bin aside: a
  // test of those fields gives both the same answer. (Records with the same texts need not share
  // them.)
  bool SharesTextsWith(const BinRecord& other) const { return Texts() == other.Texts(); }
  // A number that records sharing their texts have in common and others have not, never 0: a
  // key for tables of answers about the texts.
  uintptr_t TextsKey() const { return reinterpret_cast<uintptr_t>(Texts()); }

  // All eleven fields at once, indexed by Field; cheaper than eleven Get calls.
  std::array<std::string_view, kFieldCount> Fields() const;

  // Column3 to Column11 joined by ";", as they end the record's result line; from Country on,
  // when `from_country`.
  std::string_view LineTail(bool from_country = false) const;

 private:
  friend class BinStore;
  friend class EightDigitTable;
  // A Bin of up to this many bytes and no NUL is kept in the record itself; a longer one (never
  // from a file, whose Bin has at most six) lives in the record's texts, at its place in the
  // stored form.
  static constexpr size_t kInlineBin = 6;
  // The bytes of the texts' address: the addresses of a process's memory need 48 bits at most
  // on the machines we build for.
  static constexpr size_t kAddressBytes = 6;
  static_assert(std::endian::native == std::endian::little,
                "the address is the low six bytes of a word, and they come first");

  const char* Texts() const { return reinterpret_cast<const char*>(Address()); }
  // Throws std::bad_alloc for texts at an address beyond 48 bits, which no system we know
  // gives a process unless it asks.
  void SetTexts(const char* texts) {
    const uint64_t address = reinterpret_cast<uintptr_t>(texts);
    if ((address >> (8 * kAddressBytes)) != 0) throw std::bad_alloc();
    SetAddress(address);
  }
  // The address bytes as a number: a loader's place for the texts' offset until it knows their
  // block (below 2^48).
  uint64_t Address() const {
    // One load of eight bytes, the Bin's first two among them, in place of two.
    static_assert(sizeof(address_) + sizeof(bin_) >= 8);
    uint64_t word;
    std::memcpy(&word, this, 8);
    return word & ((uint64_t{1} << (8 * kAddressBytes)) - 1);
  }
  void SetAddress(uint64_t address) { std::memcpy(address_, &address, kAddressBytes); }
  static bool FitsInline(std::string_view bin) {
    if (bin.size() > kInlineBin) return false;
    for (const char c : bin) {  // at most six bytes: no call
      if (c == '\0') return false;
    }
    return true;
  }
  // Keeps the Bin in the record when it fits, else marks it as kept in the texts.
  void SetBin(std::string_view bin) {
    if (bin.size() == kInlineBin) {
      // The usual Bin: six bytes tested for a NUL at once and copied without a call.
      uint64_t w = 0;
      std::memcpy(&w, bin.data(), kInlineBin);
      constexpr uint64_t kOnes = 0x010101010101ull;
      constexpr uint64_t kHighs = 0x808080808080ull;
      if (((w - kOnes) & ~w & kHighs) == 0) {
        std::memcpy(bin_, &w, kInlineBin);
        return;
      }
    }
    if (!FitsInline(bin)) {
      SetBinInTexts();
      return;
    }
    std::memset(bin_, 0, kInlineBin);
    if (!bin.empty()) std::memcpy(bin_, bin.data(), bin.size());  // an empty view may hold null
  }
  void SetBinInTexts() {
    std::memset(bin_, 0, kInlineBin);
    bin_[kInlineBin - 1] = 1;  // after a NUL, which no inline Bin holds
  }
  bool BinInTexts() const { return bin_[0] == 0 && bin_[kInlineBin - 1] == 1; }

  size_t BrandLength() const { return static_cast<unsigned char>(Texts()[0]); }
  size_t StoredBinLength() const { return static_cast<unsigned char>(Texts()[1]); }
  // The joined texts, Column3 to Column11, and their bytes.
  const char* Joined() const {
    const char* const t = Texts();
    return t + kRecordHeader + static_cast<unsigned char>(t[0]) + static_cast<unsigned char>(t[1]);
  }
  size_t JoinedSize() const {
    const char* const t = Texts();
    return static_cast<unsigned char>(t[2]) | size_t{static_cast<unsigned char>(t[3])} << 8;
  }
  // The text at place `place` of the joined texts (0 for Column3, up to 8 for Column11).
  std::string_view JoinedText(size_t place) const;
  std::string_view BinText() const {
    if (bin_[kInlineBin - 1] != 0) {
      if (!BinInTexts()) return std::string_view(bin_, kInlineBin);
      return std::string_view(Texts() + kRecordHeader + BrandLength(), StoredBinLength());
    }
    const void* nul = std::memchr(bin_, 0, kInlineBin);
    return std::string_view(bin_, static_cast<size_t>(static_cast<const char*>(nul) - bin_));
  }

  // The address of the record's texts in the store's form (see RecordTexts below), low byte
  // first; records whose texts are the same, as those of one issuer often are, share them. Then
  // the Bin, padded with NULs (see SetBin).
  unsigned char address_[kAddressBytes] = {};
  char bin_[kInlineBin] = {};
};
static_assert(sizeof(BinRecord) == 12, "a record is its texts' address and its Bin");

// The store's form of a record's texts: a header of four bytes, then the texts in kStoredOrder:
// Brand, Bin, and Column3 to Column11 in line order with a ";" after each but the last, so that
// these read as the end of the record's result line. The header holds the Brand's length, the
// Bin's, and the bytes of the joined texts from Column3 on (two bytes, low first). Column3 to
// Column10 never hold a ";" (they are a line's ";"-separated columns), so the separators give
// their lengths; Column11, the rest of the line, may. Bin's length is 0 and its text absent
// unless the Bin is too long for the record itself. The store keeps 16 readable bytes after every
// such block, for copies and scans in 16-byte steps.
inline constexpr size_t kRecordTextsHeader = BinRecord::kRecordHeader;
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
// Writes at out the header of a stored form whose Brand, Bin and joined texts (separators
// included) take these bytes: for a writer that knows them already.
inline void WriteRecordTextsHeader(size_t brand, size_t bin, size_t joined, char* out) {
  out[0] = static_cast<char>(brand);
  out[1] = static_cast<char>(bin);
  out[2] = static_cast<char>(joined & 0xff);
  out[3] = static_cast<char>(joined >> 8);
}
// The same for a stored form whose texts have these lengths (indexed by Field).
inline void WriteRecordTextsHeader(const std::array<uint8_t, BinRecord::kFieldCount>& lengths,
                                   char* out) {
  size_t joined = kStoredSeparators;
  for (size_t i = kFirstJoined; i < BinRecord::kFieldCount; ++i)
    joined += lengths[kStoredOrder[i]];
  WriteRecordTextsHeader(lengths[BinRecord::kBrand], lengths[BinRecord::kBin], joined, out);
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

namespace internal_record {
// Calls at(k, offset) for the first `count` separators of the n joined texts at p (16 readable
// bytes after them), k counting from 0, and stops early when at returns false. A separator is
// a ";" among the first kStoredSeparators of them.
template <typename At>
inline void ForEachSeparator(const char* p, size_t n, size_t count, At&& at) {
  size_t k = 0;
  for (size_t block = 0; block < n && k < count; block += 16) {
    uint32_t mask = SemicolonMask16(p + block);
    if (n - block < 16) mask &= (uint32_t{1} << (n - block)) - 1;
    for (; mask != 0 && k < count; mask &= mask - 1, ++k) {
      if (!at(k, block + static_cast<size_t>(__builtin_ctz(mask)))) return;
    }
  }
}
}  // namespace internal_record

inline std::string_view BinRecord::JoinedText(size_t place) const {
  const char* const p = Joined();
  const size_t n = JoinedSize();
  size_t begin = 0;
  size_t end = n;
  // Column11, the last, ends with the texts; every other ends at its separator.
  const size_t last = kStoredSeparators;
  internal_record::ForEachSeparator(p, n, std::min(place + 1, last), [&](size_t k, size_t at) {
    if (k + 1 == place) begin = at + 1;
    if (k == place) {
      end = at;
      return false;
    }
    return true;
  });
  return std::string_view(p + begin, end - begin);
}

inline std::string_view BinRecord::Get(Field f) const {
  // Each joined field's place among the joined texts.
  static constexpr std::array<uint8_t, kFieldCount> kJoinedPlace = [] {
    std::array<uint8_t, kFieldCount> place{};
    for (size_t i = kFirstJoined; i < kFieldCount; ++i)
      place[kStoredOrder[i]] = static_cast<uint8_t>(i - kFirstJoined);
    return place;
  }();
  if (f == kBin) return BinText();
  if (f == kBrand) return Brand();
  return JoinedText(kJoinedPlace[f]);
}

inline std::array<std::string_view, BinRecord::kFieldCount> BinRecord::Fields() const {
  std::array<std::string_view, kFieldCount> out;
  out[kBrand] = std::string_view(Texts() + kRecordTextsHeader, BrandLength());
  out[kBin] = BinText();
  const char* const p = Joined();
  const size_t n = JoinedSize();
  size_t begin = 0;
  size_t place = kFirstJoined;
  internal_record::ForEachSeparator(p, n, kStoredSeparators, [&](size_t, size_t at) {
    out[kStoredOrder[place++]] = std::string_view(p + begin, at - begin);
    begin = at + 1;
    return true;
  });
  // Fields after the last separator found: the last takes the rest (a record of the store has
  // every separator, so this is Column11 alone).
  for (; place < kFieldCount; ++place) {
    out[kStoredOrder[place]] = std::string_view(p + begin, n - begin);
    begin = n;
  }
  return out;
}

inline std::string_view BinRecord::LineTail(bool from_country) const {
  static_assert(kStoredOrder[kFirstJoined] == kColumn3 && kStoredOrder[5] == kCountry);
  const std::string_view joined(Joined(), JoinedSize());
  if (!from_country) return joined;
  // Country follows Column3, Type1 and Type2: it starts after the third separator.
  size_t begin = joined.size();
  internal_record::ForEachSeparator(joined.data(), joined.size(), 3, [&](size_t k, size_t at) {
    if (k == 2) begin = at + 1;
    return true;
  });
  return joined.substr(begin);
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
