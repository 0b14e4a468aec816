#include "import/field_text.h"

#include "base/text.h"
#include "data/bin_record.h"
#include "import/windows1252.h"

namespace dravello::importer {
namespace {

// UTF-8 of the characters made blanks before the conversion: the C1 controls U+0080 to U+009F
// (two bytes, C2 80 to C2 9F) and the line and paragraph separators U+2028 and U+2029.
bool IsC1Control(std::string_view s, size_t i) {
  return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xC2 &&
         static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}
bool IsLineSeparator(std::string_view s, size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
         static_cast<unsigned char>(s[i + 1]) == 0x80 &&
         (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
          static_cast<unsigned char>(s[i + 2]) == 0xA9);
}

bool HasNonAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Windows-1252 capitals by byte.
struct UpperTable {
  unsigned char map[256];
  constexpr UpperTable() : map() {
    for (int c = 0; c < 256; ++c)
      map[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c)
      map[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xE0; c <= 0xFE; ++c) {
      if (c != 0xF7) map[c] = static_cast<unsigned char>(c - 32);  // not the division sign
    }
    map[0x9A] = 0x8A;  // š Š
    map[0x9C] = 0x8C;  // œ Œ
    map[0x9E] = 0x8E;  // ž Ž
    map[0xFF] = 0x9F;  // ÿ Ÿ
  }
};
constexpr UpperTable kUpper;

}  // namespace

void FieldText::AppendWindows1252(std::string_view utf8, std::string* out) {
  scratch_.clear();
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (IsC1Control(utf8, i)) {
      scratch_.push_back(' ');
      i += 1;
    } else if (IsLineSeparator(utf8, i)) {
      scratch_.push_back(' ');
      i += 2;
    } else {
      scratch_.push_back(utf8[i]);
    }
  }
  AppendUtf8AsWindows1252(scratch_, out);
}

void FieldText::Convert(std::string_view utf8, std::string* out) {
  out->clear();
  if (HasNonAscii(utf8)) {
    AppendWindows1252(utf8, out);
  } else {
    // One byte gives one byte: what the trimming and the cut to 255 bytes would drop is not
    // copied (a field may be very long). Bytes that become blanks count as blanks.
    size_t lead = 0;
    while (lead < utf8.size() &&
           (static_cast<unsigned char>(utf8[lead]) <= 0x20 || utf8[lead] == 0x7F)) {
      ++lead;
    }
    out->assign(utf8.substr(lead, BinRecord::kMaxFieldLength + 1));
  }
  for (char& c : *out) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      c = ' ';
    } else if (c == ';') {
      c = ',';
    }
  }
  std::string_view text = TrimControl(*out);
  if (text.size() > BinRecord::kMaxFieldLength) {
    text = TrimControl(text.substr(0, BinRecord::kMaxFieldLength));
  }
  const size_t begin = static_cast<size_t>(text.data() - out->data());
  const size_t size = text.size();
  out->erase(0, begin);
  out->resize(size);
}

void UpperWindows1252InPlace(std::string* text) {
  for (char& c : *text)
    c = static_cast<char>(kUpper.map[static_cast<unsigned char>(c)]);
}

}  // namespace dravello::importer
