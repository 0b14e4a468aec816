#include "data/result_line.h"

#include <algorithm>
#include <cstring>

namespace dravello {

void AppendRecordLine(const BinRecord& record, const BrandIndex& brands, std::string* out) {
  const std::array<std::string_view, BinRecord::kFieldCount> f = record.Fields();
  const BrandGroup& group = brands.LookupBrandGroup(f[BinRecord::kBin]);
  const std::string_view parts[BinRecord::kFieldCount] = {
      f[BinRecord::kBin],
      group.Brand,
      group.Column3.empty() ? f[BinRecord::kColumn3] : std::string_view(group.Column3),
      group.Type1.empty() ? f[BinRecord::kType1] : std::string_view(group.Type1),
      group.Type2.empty() ? f[BinRecord::kType2] : std::string_view(group.Type2),
      f[BinRecord::kCountry],
      f[BinRecord::kColumn7],
      f[BinRecord::kColumn8],
      f[BinRecord::kColumn9],
      f[BinRecord::kColumn10],
      f[BinRecord::kColumn11],
  };
  size_t total = BinRecord::kFieldCount - 1;
  for (const std::string_view part : parts)
    total += part.size();

  const size_t old_size = out->size();
  if (out->capacity() < old_size + total) out->reserve(std::max(old_size + total, 2 * old_size));
  out->resize(old_size + total);
  char* p = out->data() + old_size;
  for (size_t i = 0; i < BinRecord::kFieldCount; ++i) {
    if (i != 0) *p++ = ';';
    if (!parts[i].empty()) std::memcpy(p, parts[i].data(), parts[i].size());
    p += parts[i].size();
  }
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
