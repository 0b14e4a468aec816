#include "import/country_codes.h"

#include <array>
#include <cstdint>

#include "base/text.h"

namespace dravello::importer {
namespace {

constexpr int kLetters = 26;

// Index of code's cell among the 26 x 26 two-letter codes, or -1 for anything else.
int CellOf(std::string_view code) {
  if (code.size() != 2) return -1;
  const char a = AsciiUpper(code[0]);
  const char b = AsciiUpper(code[1]);
  if (a < 'A' || a > 'Z' || b < 'A' || b > 'Z') return -1;
  return (a - 'A') * kLetters + (b - 'A');
}

// Row + 1 of the first IsoCountries row per code cell; 0 for none.
static_assert(IsoCountries.size() < 256, "rows + 1 fit in a byte");

std::array<uint8_t, kLetters * kLetters> BuildIndex() {
  std::array<uint8_t, kLetters * kLetters> index{};
  for (size_t row = IsoCountries.size(); row-- > 0;) {
    const int cell = CellOf(IsoCountries[row].Alpha2);
    if (cell >= 0) index[cell] = static_cast<uint8_t>(row + 1);
  }
  return index;
}

}  // namespace

const TypeIsoRecord* FindCountryByAlpha2(std::string_view code) {
  static const std::array<uint8_t, kLetters* kLetters> index = BuildIndex();
  const int cell = CellOf(code);
  if (cell < 0 || index[cell] == 0) return nullptr;
  return &IsoCountries[index[cell] - 1];
}

}  // namespace dravello::importer
