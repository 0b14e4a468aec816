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

// A record's fields and its group, and the size of the line they make.
struct LineParts {
  std::array<std::string_view, BinRecord::kFieldCount> f;
  bool own_column3, own_type1, own_type2;  // the record's text, the group having none
  size_t total;
};

LineParts PartsOf(const BinRecord& record, const BrandGroup& group) {
  LineParts l;
  l.f = record.Fields();
  const auto& f = l.f;
  // The group's own texts replace the record's where they are non-empty.
  l.own_column3 = group.Column3.empty();
  l.own_type1 = group.Type1.empty();
  l.own_type2 = group.Type2.empty();
  l.total = BinRecord::kFieldCount - 1 + f[BinRecord::kBin].size() + group.Brand.size() +
            (l.own_column3 ? f[BinRecord::kColumn3].size() : group.Column3.size()) +
            (l.own_type1 ? f[BinRecord::kType1].size() : group.Type1.size()) +
            (l.own_type2 ? f[BinRecord::kType2].size() : group.Type2.size()) +
            f[BinRecord::kCountry].size() + f[BinRecord::kColumn7].size() +
            f[BinRecord::kColumn8].size() + f[BinRecord::kColumn9].size() +
            f[BinRecord::kColumn10].size() + f[BinRecord::kColumn11].size();
  return l;
}

// Writes the line at p, which has room for l.total + kSlack bytes; returns its end.
char* WriteParts(const LineParts& l, const BrandGroup& group, char* p) {
  const auto& f = l.f;
  auto record_text = [&p](std::string_view text) {
    p = CopyInSteps(p, text.data(), text.size());
    *p++ = ';';
  };
  p = CopyExact(p, f[BinRecord::kBin]);
  *p++ = ';';
  p = CopyExact(p, group.Brand);
  *p++ = ';';
  if (l.own_column3) {
    record_text(f[BinRecord::kColumn3]);
  } else {
    p = CopyExact(p, group.Column3);
    *p++ = ';';
  }
  if (l.own_type1) {
    record_text(f[BinRecord::kType1]);
  } else {
    p = CopyExact(p, group.Type1);
    *p++ = ';';
  }
  if (l.own_type2) {
    record_text(f[BinRecord::kType2]);
  } else {
    p = CopyExact(p, group.Type2);
    *p++ = ';';
  }
  record_text(f[BinRecord::kCountry]);
  record_text(f[BinRecord::kColumn7]);
  record_text(f[BinRecord::kColumn8]);
  record_text(f[BinRecord::kColumn9]);
  record_text(f[BinRecord::kColumn10]);
  return CopyInSteps(p, f[BinRecord::kColumn11].data(), f[BinRecord::kColumn11].size());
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
