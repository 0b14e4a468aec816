#include "app/controls/ansi_text.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/windows1252.h"

namespace dravello {
namespace {

constexpr std::array<char16_t, 256> MakeByteTable() {
  std::array<char16_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[static_cast<size_t>(b)] = b >= 0x80 && b < 0xA0
                                        ? kWindows1252High[static_cast<size_t>(b - 0x80)]
                                        : static_cast<char16_t>(b);
  }
  return table;
}

constexpr std::array<char16_t, 256> kByteToUnit = MakeByteTable();

}  // namespace

QChar AnsiToQChar(unsigned char b) {
  return QChar(kByteToUnit[b]);
}

char QCharToAnsi(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  const int high = Windows1252HighByte(u);
  return high >= 0 ? static_cast<char>(high) : '?';
}

// Both conversions take 16 characters at a time while they are plain ASCII, the common case.
QString AnsiToQString(std::string_view bytes) {
  const size_t n = bytes.size();
  // The buffer starts with indeterminate contents, so the loops below must together write all n
  // units.
  QString out(static_cast<qsizetype>(n), Qt::Uninitialized);
  auto* dst = reinterpret_cast<char16_t*>(out.data());
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // The mask gathers the top bit of each byte; one byte of 0x80 or more sends the whole block
    // through the table.
    if (_mm_movemask_epi8(v) == 0) {
      // Interleaving with zero bytes widens each byte to a little-endian unit: 0x41 becomes
      // 0x0041.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(v, zero));
    } else {
      for (size_t k = i; k < i + 16; ++k)
        dst[k] = kByteToUnit[src[k]];
    }
  }
#endif
  for (; i < n; ++i)
    dst[i] = kByteToUnit[src[i]];
  return out;
}

std::string QStringToAnsi(const QString& text) {
  const size_t n = static_cast<size_t>(text.size());
  // Sized by UTF-16 units, so a surrogate pair yields two question marks.
  std::string out(n, '\0');
  const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
  char* dst = out.data();
  size_t i = 0;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
    // A lane stays zero only if both units ORed into it are below 0x80.
    const __m128i above = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, zero)) == 0xFFFF) {
      // Packing saturates, so it needs the check above: 0x20AC would otherwise become 0xFF.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    } else {
      for (size_t k = i; k < i + 16; ++k)
        dst[k] = QCharToAnsi(QChar(src[k]));
    }
  }
#endif
  for (; i < n; ++i)
    dst[i] = QCharToAnsi(QChar(src[i]));
  return out;
}

}  // namespace dravello
