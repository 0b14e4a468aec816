// The widget edge of single-byte text: a lossless Windows-1252 mapping between the program's
// bytes and Qt strings. The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 code points of the same value, so every byte survives a round trip.
#ifndef DRAVELLO_APP_CONTROLS_ANSI_TEXT_H_
#define DRAVELLO_APP_CONTROLS_ANSI_TEXT_H_

#include <QChar>
#include <QString>
#include <string>
#include <string_view>

namespace dravello {

// The character byte b shows as.
QChar AnsiToQChar(unsigned char b);

// The byte character c stands for; '?' for a character outside the mapping.
char QCharToAnsi(QChar c);

QString AnsiToQString(std::string_view bytes);
std::string QStringToAnsi(const QString& text);

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_ANSI_TEXT_H_
