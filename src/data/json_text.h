// JSON strings from bytes of any kind, and the test of well-formed UTF-8 they rest on.
#ifndef DRAVELLO_DATA_JSON_TEXT_H_
#define DRAVELLO_DATA_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace dravello {

// The length of the well-formed UTF-8 character that starts text (1 to 4), or 0 when text is
// empty or starts with a byte that is no part of one: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point above U+10FFFF.
size_t Utf8CharLength(std::string_view text);

// True when text is well-formed UTF-8 from end to end (the empty text is).
bool IsValidUtf8(std::string_view text);

// Appends text to *out as a JSON string, quotes included: the quote, the backslash and the
// control characters below U+0020 escaped (\n, \r, \t, \b, \f, else \u00XX), every well-formed
// UTF-8 character as itself, and each byte that is no part of one as U+FFFD, so that the result
// is valid UTF-8 JSON whatever the bytes.
void AppendJsonString(std::string_view text, std::string* out);

}  // namespace dravello

#endif  // DRAVELLO_DATA_JSON_TEXT_H_
