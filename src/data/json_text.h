// JSON strings from bytes of any kind.
#ifndef DRAVELLO_DATA_JSON_TEXT_H_
#define DRAVELLO_DATA_JSON_TEXT_H_

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace dravello {

// Appends text to *out as a JSON string, quotes included: the quote, the backslash and the
// control characters below U+0020 escaped (\n, \r, \t, \b, \f, else \u00XX), every well-formed
// UTF-8 character as itself, and each byte that is no part of one as U+FFFD, so that the result
// is valid UTF-8 JSON whatever the bytes.
void AppendJsonString(std::string_view text, std::string* out);

}  // namespace dravello

#endif  // DRAVELLO_DATA_JSON_TEXT_H_
