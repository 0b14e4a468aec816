// The rule of well-formed UTF-8, shared by the JSON output, the CSV enrichment and the importer.
#ifndef DRAVELLO_BASE_UTF8_H_
#define DRAVELLO_BASE_UTF8_H_

#include <cstddef>
#include <string_view>

namespace dravello {

// The length of the well-formed UTF-8 character that starts text (1 to 4), or 0 when text is
// empty or starts with a byte that is no part of one: a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate or a code point above U+10FFFF.
size_t Utf8CharLength(std::string_view text);

// True when text is well-formed UTF-8 from end to end (the empty text is).
bool IsValidUtf8(std::string_view text);

}  // namespace dravello

#endif  // DRAVELLO_BASE_UTF8_H_
