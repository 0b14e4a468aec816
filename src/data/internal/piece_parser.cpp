#include "data/internal/piece_parser.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "data/bin_loader.h"
#include "data/bin_value.h"

namespace dravello {

LineParts SplitLine(std::string_view line) {
  size_t b = 0;
  size_t e = line.size();
  while (b != e && static_cast<unsigned char>(line[b]) <= 32)
    ++b;
  while (e != b && static_cast<unsigned char>(line[e - 1]) <= 32)
    --e;
  const size_t head = std::min<size_t>(e - b, 7);
  return {line.substr(b, head), line.substr(b + head, e - b - head)};
}

RecordLineParts SplitRecordLine(std::string_view line) {
  const LineParts parts = SplitLine(line);
  // SplitLine trims the line as RecordLineValue does, so six digits first, the usual BIN text,
  // are the value's text and are read at once.
  if (parts.head.size() >= 6) {
    const int64_t value = SixDigitValue(parts.head.data());
    if (value >= 0) return {parts, value, true};
  }
  return {parts, RecordLineValue(line), false};
}

size_t HeadBinText(const RecordLineParts& line, char* bin) {
  if (line.six_digits) {
    std::memcpy(bin, line.parts.head.data(), 6);
    return 6;
  }
  const size_t length = std::min<size_t>(line.parts.head.size(), 6);
  for (size_t k = 0; k < length; ++k)
    bin[k] = AsciiUpper(line.parts.head[k]);
  return length;
}

const char* WriteOwnTexts(std::string_view line, char* out, const char* last_text,
                          SharedTexts* shared, char* bin, size_t* bin_length, size_t* taken,
                          SetUse* use) {
  std::array<uint8_t, BinRecord::kFieldCount> lengths;
  const size_t used = WriteRecordTexts(line, true, out + kRecordTextsHeader, &lengths, bin);
  *bin_length = lengths[BinRecord::kBin];
  // The texts written are the Brand and the joined texts, the Bin left out.
  const size_t brand = lengths[BinRecord::kBrand];
  WriteRecordTextsHeader(brand, 0, used - brand, out);
  const size_t bytes = kRecordTextsHeader + used;
  *taken = 0;
  if (SameRecordTexts(out, last_text, bytes)) return last_text;
  const char* texts = out;
  if (shared != nullptr && shared->Worthwhile()) {
    texts = shared->Share(out, bytes);
    ++use->calls;
    if (texts != out) {
      ++use->found;
      return texts;
    }
  }
  *taken = bytes;
  return out;
}

}  // namespace dravello
