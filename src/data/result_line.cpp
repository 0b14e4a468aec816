#include "data/result_line.h"

#include <algorithm>
#include <cstring>

namespace dravello {

namespace {

// Copies n bytes in 16-byte steps: reads up to 15 bytes past src + n and writes up to 15 past
// dst + n. Record texts may be read so (the store pads its blocks); dst must have that slack.
inline char* CopyInSteps(char* dst, const char* src, size_t n) {
  for (size_t i = 0; i < n; i += 16)
    std::memcpy(dst + i, src + i, 16);
  return dst + n;
}

inline char* CopyExact(char* dst, std::string_view text) {
  if (!text.empty()) std::memcpy(dst, text.data(), text.size());
  return dst + text.size();
}

}  // namespace

void AppendRecordLine(const BinRecord& record, const BrandIndex& brands, std::string* out) {
  AppendRecordLine(record, brands.LookupBrandGroup(record.Bin()), out);
}

namespace {

constexpr size_t kSlack = 16;  // room after a line that its copies in 16-byte steps may write

// What a record's line is made of: the Bin, the group's Brand, the group's texts where it has
// them, and the end of the line as the record's texts hold it, joined by ";" already.
struct LineParts {
  std::string_view bin;
  bool whole_tail;  // the group has no texts of its own: the record's tail follows the Brand
  std::array<std::string_view, 3> middle;  // else Column3, Type1 and Type2, each its own or not
  std::string_view tail;                   // Column3 on, or Country on
  size_t total;
};

LineParts PartsOf(const BinRecord& record, const BrandGroup& group) {
  LineParts l;
  l.bin = record.Bin();
  l.whole_tail = group.Column3.empty() && group.Type1.empty() && group.Type2.empty();
  l.tail = record.LineTail(!l.whole_tail);
  l.total = l.bin.size() + 1 + group.Brand.size() + 1 + l.tail.size();
  if (!l.whole_tail) {
    // The group's own texts replace the record's where they are non-empty.
    l.middle = {group.Column3.empty() ? record.Column3() : std::string_view(group.Column3),
                group.Type1.empty() ? record.Type1() : std::string_view(group.Type1),
                group.Type2.empty() ? record.Type2() : std::string_view(group.Type2)};
    for (const std::string_view text : l.middle)
      l.total += text.size() + 1;
  }
  return l;
}

// Writes the line at p, which has room for l.total + kSlack bytes; returns its end.
char* WriteParts(const LineParts& l, const BrandGroup& group, char* p) {
  if (l.bin.size() == 6) {
    std::memcpy(p, l.bin.data(), 6);  // the usual Bin, copied without a call
    p += 6;
  } else {
    p = CopyExact(p, l.bin);
  }
  *p++ = ';';
  p = CopyExact(p, group.Brand);
  *p++ = ';';
  if (!l.whole_tail) {
    for (const std::string_view text : l.middle) {
      p = CopyExact(p, text);
      *p++ = ';';
    }
  }
  // The tail ends the record's texts, which the store pads for copies in steps.
  return CopyInSteps(p, l.tail.data(), l.tail.size());
}

}  // namespace

void AppendRecordLine(const BinRecord& record, const BrandGroup& group, std::string* out) {
  const LineParts l = PartsOf(record, group);
  const size_t old_size = out->size();
  if (out->capacity() < old_size + l.total + kSlack) {
    out->reserve(std::max(old_size + l.total + kSlack, 2 * old_size));
  }
  out->resize(old_size + l.total + kSlack);
  WriteParts(l, group, out->data() + old_size);
  out->resize(old_size + l.total);
}

char* WriteRecordLine(const BinRecord& record, const BrandGroup& group, char* out, char* limit) {
  const LineParts l = PartsOf(record, group);
  if (static_cast<size_t>(limit - out) < l.total + kSlack) return nullptr;
  return WriteParts(l, group, out);
}

std::string FormatRecordLine(const BinRecord& record, const BrandIndex& brands) {
  std::string line;
  AppendRecordLine(record, brands, &line);
  return line;
}

std::string FormatRecordLine(const BinRecord& record) {
  return FormatRecordLine(record, BuildBrandIndex());
}

}  // namespace dravello
