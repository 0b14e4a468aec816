// UTF-8 text as Windows-1252, the database's single-byte text, the same on every system.
#ifndef DRAVELLO_IMPORT_WINDOWS1252_H_
#define DRAVELLO_IMPORT_WINDOWS1252_H_

#include <string>
#include <string_view>

namespace dravello::importer {

// Appends utf8 to *out as Windows-1252. A character Windows-1252 holds becomes its byte; one it
// does not hold is transliterated where its compatibility form can be written ("Ł" becomes "L",
// "ș" "s", "ﬁ" "fi", the Greek question mark ";", a zero-width space nothing), else it becomes
// "?". Each byte that is no part of well-formed UTF-8 (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate, a code point above U+10FFFF) becomes one "?".
void AppendUtf8AsWindows1252(std::string_view utf8, std::string* out);

// Appends the Windows-1252 text to *out as UTF-8: ASCII as itself, 0xA0 to 0xFF as U+00A0 to
// U+00FF, the code page's 27 characters at 0x80 to 0x9F ("\x80" becomes "€") as theirs, and the
// five bytes it leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) as the C1 code points of the same
// value, as the program's widgets show them. Every byte gives a character; never fails.
void AppendWindows1252AsUtf8(std::string_view text, std::string* out);

}  // namespace dravello::importer

#endif  // DRAVELLO_IMPORT_WINDOWS1252_H_
