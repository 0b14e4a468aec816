#include "data/bin_loader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/errors.h"
#include "base/text.h"
#include "data/bin_value.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dravello {

namespace {

using Field = BinRecord::Field;
constexpr size_t kFieldCount = BinRecord::kFieldCount;
constexpr size_t kMaxField = BinRecord::kMaxFieldLength;

// Columns 2 to 11 of a line, in line order, as record fields.
constexpr std::array<Field, 10> kColumnField = {
    BinRecord::kBrand,    BinRecord::kColumn3, BinRecord::kType1,   BinRecord::kType2,
    BinRecord::kCountry,  BinRecord::kColumn7, BinRecord::kColumn8, BinRecord::kColumn9,
    BinRecord::kColumn10, BinRecord::kColumn11};

inline bool IsControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

inline std::string_view TrimLine(std::string_view line) {
  const char* b = line.data();
  const char* e = b + line.size();
  while (b != e && IsControl(*b))
    ++b;
  while (e != b && IsControl(e[-1]))
    --e;
  return std::string_view(b, static_cast<size_t>(e - b));
}

// The BIN value of a trimmed line: its BIN text, the first six characters (all of it when
// shorter) upper-cased, read by the BIN value rule. Writes the BIN text to bin_text and its length
// to *bin_length. Six decimal digits, the usual case, are read directly.
inline int64_t BinValueOf(const char* s, size_t n, char* bin_text, size_t* bin_length) {
  const size_t length = std::min<size_t>(n, 6);
  *bin_length = length;
  if (length == 6) {
    const int64_t value = SixDigitValue(s);
    if (value >= 0) {
      std::memcpy(bin_text, s, 6);
      return value;
    }
  }
  for (size_t i = 0; i < length; ++i)
    bin_text[i] = AsciiUpper(s[i]);
  return ReadBinValue(std::string_view(bin_text, length));
}

// A trimmed line with a padded copy of its last bytes, so that the 16- and 64-byte loads of the
// splitter never read past the line. Bytes read beyond the line's end are unspecified and never
// used.
class LineWindow {
 public:
  static constexpr size_t kTail = 64;

  // direct: 64 bytes past the end of every line are readable, so no copy is needed.
  explicit LineWindow(bool direct = false) : direct_(direct) {}

  void Set(const char* s, size_t n) {
    s_ = s;
    n_ = n;
    if (direct_) return;
    const size_t k = std::min(n, kTail);
    tail_pos_ = n - k;
    if (k != 0) std::memcpy(tail_, s + tail_pos_, k);
  }
  const char* data() const { return s_; }
  size_t size() const { return n_; }
  // 16 readable bytes from offset p <= size() + 16.
  const char* At16(size_t p) const {
    return direct_ || p + 16 <= n_ ? s_ + p : tail_ + (p - tail_pos_);
  }
  // 64 readable bytes from offset p <= size().
  const char* At64(size_t p) const {
    return direct_ || p + 64 <= n_ ? s_ + p : tail_ + (p - tail_pos_);
  }

 private:
  bool direct_;
  const char* s_ = nullptr;
  size_t n_ = 0;
  size_t tail_pos_ = 0;
  char tail_[kTail + 80] = {};
};

// Bit k set where byte k of the 64 bytes at p is ";".
inline uint64_t SemicolonMask64(const char* p) {
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i)
    mask |= uint64_t{internal_record::SemicolonMask16(p + 16 * i)} << (16 * i);
  return mask;
}

// Where each field lies in the trimmed line: offset and length, lengths already cut to 255 and
// Column9 without its leading zeros. Texts are not yet upper-cased.
struct FieldSpans {
  std::array<size_t, kFieldCount> begin;
  std::array<uint8_t, kFieldCount> length;
};

inline void SetSpan(FieldSpans* spans, Field f, size_t begin, size_t end) {
  spans->begin[f] = begin;
  spans->length[f] = static_cast<uint8_t>(std::min(end - begin, kMaxField));
}

// Sets the span of a column trimmed at both ends; begin is already past leading blanks.
inline void SetTrimmedSpan(const char* s, FieldSpans* spans, Field f, size_t begin, size_t end) {
  while (end > begin && IsControl(s[end - 1]))
    --end;
  SetSpan(spans, f, begin, end);
}

inline size_t SkipControl(const char* s, size_t i, size_t n) {
  while (i < n && IsControl(s[i]))
    ++i;
  return i;
}

// Splits the fields of a record line (its BIN value already read as non-zero) into spans.
void SplitFields(const LineWindow& w, FieldSpans* spans) {
  const char* const s = w.data();
  const size_t n = w.size();
  for (size_t f = 0; f < kFieldCount; ++f) {
    spans->begin[f] = 0;
    spans->length[f] = 0;
  }
  SetSpan(spans, BinRecord::kBin, 0, std::min<size_t>(n, 6));

  // The rest: what follows the seventh character, trimmed; its end is the line's, trimmed.
  size_t start = SkipControl(s, std::min<size_t>(n, 7), n);

  // The first nine ";" of the rest: they end columns 2 to 10.
  size_t separator[9];
  size_t found = 0;
  for (size_t block = start; block < n && found < 9; block += 64) {
    uint64_t mask = SemicolonMask64(w.At64(block));
    if (n - block < 64) mask &= (uint64_t{1} << (n - block)) - 1;
    while (mask != 0 && found < 9) {
      separator[found++] = block + static_cast<size_t>(__builtin_ctzll(mask));
      mask &= mask - 1;
    }
  }

  const size_t filled = std::min<size_t>(found, 8);  // columns 2 to 9 that have their ";"
  for (size_t j = 0; j < filled; ++j) {
    const Field f = kColumnField[j];
    if (j == 0) {
      SetSpan(spans, f, start, separator[0]);  // the brand keeps blanks before its ";"
    } else {
      SetTrimmedSpan(s, spans, f, start, separator[j]);
    }
    start = SkipControl(s, separator[j] + 1, n);
  }
  // Without a ";" left, columns up to 9 stay empty and the rest goes to column 10.
  if (found == 9) {
    SetTrimmedSpan(s, spans, BinRecord::kColumn10, start, separator[8]);
    start = SkipControl(s, separator[8] + 1, n);
    SetTrimmedSpan(s, spans, BinRecord::kColumn11, start, n);
  } else {
    SetTrimmedSpan(s, spans, BinRecord::kColumn10, start, n);
    spans->begin[BinRecord::kColumn11] = n;
  }
  // Column 9 loses its leading zeros after it was cut to 255 characters.
  size_t& begin9 = spans->begin[BinRecord::kColumn9];
  uint8_t& length9 = spans->length[BinRecord::kColumn9];
  while (length9 != 0 && s[begin9] == '0') {
    ++begin9;
    --length9;
  }
}

#if defined(__SSE2__)
inline void CopyUpper16(char* dst, const char* src) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  // Bytes 'a' to 'z' map to -128..-103 after adding 128 - 'a'; every other byte lies above.
  const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - 'a')));
  const __m128i lower = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
  const __m128i upper = _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), upper);
}
#endif

// Copies the n bytes of the line from offset p to dst, upper-casing a to z. Writes 32 bytes or
// more, up to 31 past dst + n, which the caller leaves as slack (or overwrites next).
inline void CopyFieldUpper(char* dst, const LineWindow& w, size_t p, size_t n) {
#if defined(__SSE2__)
  // Most fields are short: two fixed steps without a data-dependent branch, then the rest.
  CopyUpper16(dst, w.At16(p));
  CopyUpper16(dst + 16, w.At16(p + 16));
  for (size_t done = 32; done < n; done += 16)
    CopyUpper16(dst + done, w.At16(p + done));
#else
  for (size_t i = 0; i < n; ++i)
    dst[i] = AsciiUpper(w.data()[p + i]);
#endif
}

// Room kept after a record's texts for the 16-byte stores of CopyFieldUpper.
constexpr size_t kCopySlack = 32;

// Writes the fields of a split line, Bin left out and in capitals, at out in the store's form
// without its header (WriteStoredTexts); returns the end.
char* WriteFieldsUpper(const LineWindow& window, const FieldSpans& spans, char* out) {
  return WriteStoredTexts(out, [&](Field f, char* p) {
    if (f == BinRecord::kBin) return p;
    CopyFieldUpper(p, window, spans.begin[f], spans.length[f]);
    return p + spans.length[f];
  });
}

}  // namespace

int64_t ParseRecordLine(std::string_view line, std::string* work, RecordFields* fields) {
  const std::string_view trimmed = TrimLine(line);
  work->assign(trimmed.data(), trimmed.size());
  AsciiUpperInPlace(work);
  char bin_text[6];
  size_t bin_length;
  const int64_t value = BinValueOf(trimmed.data(), trimmed.size(), bin_text, &bin_length);
  if (value == 0) return 0;
  LineWindow window;
  window.Set(trimmed.data(), trimmed.size());
  FieldSpans spans;
  SplitFields(window, &spans);
  for (size_t f = 0; f < kFieldCount; ++f) {
    (*fields)[f] = std::string_view(work->data() + spans.begin[f], spans.length[f]);
  }
  return value;
}

int64_t RecordLineValue(std::string_view line) {
  const std::string_view trimmed = TrimLine(line);
  char bin_text[6];
  size_t bin_length;
  return BinValueOf(trimmed.data(), trimmed.size(), bin_text, &bin_length);
}

size_t WriteRecordTexts(std::string_view line, bool padded, char* out,
                        std::array<uint8_t, BinRecord::kFieldCount>* lengths, char* bin) {
  const std::string_view trimmed = TrimLine(line);
  size_t bin_length;
  BinValueOf(trimmed.data(), trimmed.size(), bin, &bin_length);
  LineWindow window(padded);
  window.Set(trimmed.data(), trimmed.size());
  FieldSpans spans;
  SplitFields(window, &spans);
  const char* const end = WriteFieldsUpper(window, spans, out);
  *lengths = spans.length;
  return static_cast<size_t>(end - out);
}

void LoadBinFile(const std::string& file_name, DisplayList& list, BinStore& store) {
  list.Clear();
  list.LoadFromFile(file_name);
  store.SetLowestBin(kLowestBinWhileLoading);
  store.SetHighestBin(kHighestBinOfEmptyStore);

  const size_t count = list.Count();
  store.Reserve(count);
  // A line list padded beyond every line lets the splitter read lines in place.
  LineWindow window(list.ReadablePastLineEnd() >= 64);
  FieldSpans spans;
  char bin_text[6];
  size_t bin_length;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view line = list.Line(i);
    // Lines usually follow each other in one buffer: ask for the bytes a few lines ahead.
    __builtin_prefetch(line.data() + 768);
    __builtin_prefetch(line.data() + 832);
    const std::string_view trimmed = TrimLine(line);
    const int64_t value = BinValueOf(trimmed.data(), trimmed.size(), bin_text, &bin_length);
    if (value == 0) continue;
    if (value < 1 || value >= BinStore::kSlotCount) throw RangeError(static_cast<int64_t>(i) + 1);
    const int32_t v = static_cast<int32_t>(value);
    if (v > store.HighestBin()) store.SetHighestBin(v);
    if (v < store.LowestBin()) store.SetLowestBin(v);

    window.Set(trimmed.data(), trimmed.size());
    SplitFields(window, &spans);
    const size_t total = StoredTextsBytes(spans.length) - kRecordTextsHeader;
    WriteFieldsUpper(window, spans, store.RecordTextRoom(total + kCopySlack));
    store.CommitRecord(v, spans.length, std::string_view(bin_text, bin_length));
  }
}

}  // namespace dravello
