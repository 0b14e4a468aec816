#include "data/bin_loader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "data/bin_value.h"
#include "data/errors.h"
#include "data/text.h"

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

// Where each field lies in the trimmed line: offset and length, lengths already cut to 255 and
// Column9 without its leading zeros. Texts are not yet upper-cased.
struct FieldSpans {
  std::array<size_t, kFieldCount> begin{};
  std::array<uint8_t, kFieldCount> length{};
};

// Positions of the first (at most max) ";" in s[from, n), ascending. Returns how many.
inline size_t FindSeparators(const char* s, size_t from, size_t n, size_t* out, size_t max) {
  size_t count = 0;
  size_t i = from;
#if defined(__SSE2__)
  const __m128i semicolon = _mm_set1_epi8(';');
  while (i + 16 <= n) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, semicolon)));
    while (mask != 0) {
      out[count++] = i + static_cast<size_t>(__builtin_ctz(mask));
      if (count == max) return count;
      mask &= mask - 1;
    }
    i += 16;
  }
#endif
  for (; i < n; ++i) {
    if (s[i] == ';') {
      out[count++] = i;
      if (count == max) return count;
    }
  }
  return count;
}

inline void SetSpan(FieldSpans* spans, Field f, size_t begin, size_t end) {
  spans->begin[f] = begin;
  spans->length[f] = static_cast<uint8_t>(std::min(end - begin, kMaxField));
}

// Sets the span of a column that is trimmed at both ends; begin is already past leading blanks.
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

// Splits the trimmed line s[0, n) into field spans. Returns the BIN value of its first six
// characters (upper-cased), 0 for a line that is no record line (spans then unspecified).
int64_t SplitLine(const char* s, size_t n, FieldSpans* spans) {
  const size_t bin_length = std::min<size_t>(n, 6);
  char bin_text[6];
  for (size_t i = 0; i < bin_length; ++i)
    bin_text[i] = AsciiUpper(s[i]);
  const int64_t value = ReadBinValue(std::string_view(bin_text, bin_length));
  if (value == 0) return 0;

  *spans = FieldSpans();
  SetSpan(spans, BinRecord::kBin, 0, bin_length);

  // The rest: what follows the seventh character, trimmed. Its end is the line's, trimmed.
  size_t start = SkipControl(s, std::min<size_t>(n, 7), n);
  size_t separator[9];
  const size_t found = FindSeparators(s, start, n, separator, 9);
  const size_t filled = std::min<size_t>(found, 8);  // columns 2 to 9 that have their ";"
  for (size_t j = 0; j < filled; ++j) {
    const Field f = kColumnField[j];
    if (f == BinRecord::kBrand) {
      SetSpan(spans, f, start, separator[j]);  // the brand keeps blanks before its ";"
    } else {
      SetTrimmedSpan(s, spans, f, start, separator[j]);
    }
    start = SkipControl(s, separator[j] + 1, n);
  }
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
  return value;
}

#if defined(__SSE2__)
inline __m128i Upper16(__m128i v) {
  // Bytes 'a' to 'z' map to -128..-103 after adding 128 - 'a'; every other byte lies above.
  const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(128 - 'a')));
  const __m128i lower = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(-128 + 26)));
  return _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32)));
}
#endif

// Copies n bytes from src to dst upper-casing a to z. May write up to 15 bytes past dst + n
// (the caller leaves that slack) and reads only below limit.
inline void UpperCopy(char* dst, const char* src, size_t n, const char* limit) {
#if defined(__SSE2__)
  while (n != 0 && src + 16 <= limit) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), Upper16(v));
    const size_t step = std::min<size_t>(n, 16);
    src += step;
    dst += step;
    n -= step;
  }
#else
  (void)limit;
#endif
  for (size_t i = 0; i < n; ++i)
    dst[i] = AsciiUpper(src[i]);
}

// Room kept after a record's texts for the 16-byte stores of UpperCopy.
constexpr size_t kCopySlack = 16;

}  // namespace

int64_t ParseRecordLine(std::string_view line, std::string* work, RecordFields* fields) {
  const std::string_view trimmed = TrimControl(line);
  work->assign(trimmed.data(), trimmed.size());
  AsciiUpperInPlace(work);
  FieldSpans spans;
  const int64_t value = SplitLine(trimmed.data(), trimmed.size(), &spans);
  if (value == 0) return 0;
  for (size_t f = 0; f < kFieldCount; ++f) {
    (*fields)[f] = std::string_view(work->data() + spans.begin[f], spans.length[f]);
  }
  return value;
}

void LoadBinFile(const std::string& file_name, DisplayList& list, BinStore& store) {
  list.Clear();
  list.LoadFromFile(file_name);
  store.SetLowestBin(1'000'000'000);
  store.SetHighestBin(0);

  const size_t count = list.Count();
  store.Reserve(count);
  FieldSpans spans;
  for (size_t i = 0; i < count; ++i) {
    const std::string_view trimmed = TrimControl(list.Line(i));
    const int64_t value = SplitLine(trimmed.data(), trimmed.size(), &spans);
    if (value == 0) continue;
    if (value < 1 || value >= BinStore::kSlotCount) throw RangeError(static_cast<int64_t>(i) + 1);
    const int32_t v = static_cast<int32_t>(value);
    if (v > store.HighestBin()) store.SetHighestBin(v);
    if (v < store.LowestBin()) store.SetLowestBin(v);

    size_t total = 0;
    for (const uint8_t n : spans.length)
      total += n;
    char* out = store.RecordTextRoom(total + kCopySlack);
    const char* const limit = trimmed.data() + trimmed.size();
    for (size_t f = 0; f < kFieldCount; ++f) {
      const size_t n = spans.length[f];
      UpperCopy(out, trimmed.data() + spans.begin[f], n, limit);
      out += n;
    }
    store.CommitRecord(v, spans.length);
  }
}

}  // namespace dravello
