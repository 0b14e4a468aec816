#include "app/controls/ansi_text.h"

#include <array>

namespace dravello {
namespace {

// Code points of bytes 0x80 to 0x9F; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QChar AnsiToQChar(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return QChar(kHighControls[b - 0x80]);
  return QChar(static_cast<char16_t>(b));
}

char QCharToAnsi(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
  for (size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == u) return static_cast<char>(0x80 + i);
  }
  return '?';
}

QString AnsiToQString(std::string_view bytes) {
  QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
  QChar* dst = out.data();
  for (const char c : bytes) *dst++ = AnsiToQChar(static_cast<unsigned char>(c));
  return out;
}

std::string QStringToAnsi(const QString& text) {
  std::string out(static_cast<size_t>(text.size()), '\0');
  for (qsizetype i = 0; i < text.size(); ++i) out[static_cast<size_t>(i)] = QCharToAnsi(text[i]);
  return out;
}

}  // namespace dravello
