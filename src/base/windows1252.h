// The Windows-1252 code page, the single-byte text of the database and of every text the program
// shows: bytes 0x00 to 0x7F and 0xA0 to 0xFF stand for the code points of the same value, and the
// bytes 0x80 to 0x9F for the ones below.
#ifndef DRAVELLO_BASE_WINDOWS1252_H_
#define DRAVELLO_BASE_WINDOWS1252_H_

#include <array>
#include <cstdint>

namespace dravello {

// The code points of bytes 0x80 to 0x9F, by byte - 0x80. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the same value, so that
// every byte has a character and back.
inline constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of 0x80 to 0x9F that stands for code point code in kWindows1252High, or -1 when none
// does (every code point of 0x00 to 0x7F and 0xA0 to 0xFF among them).
constexpr int Windows1252HighByte(uint32_t code) {
  for (size_t i = 0; i < kWindows1252High.size(); ++i) {
    if (kWindows1252High[i] == code) return static_cast<int>(0x80 + i);
  }
  return -1;
}

}  // namespace dravello

#endif  // DRAVELLO_BASE_WINDOWS1252_H_
