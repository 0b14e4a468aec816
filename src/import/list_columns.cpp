#include "import/list_columns.h"

#include <algorithm>
#include <iterator>

#include "base/text.h"

namespace dravello::importer {
namespace {

static_assert(LayoutOf(InputFormat::kBinList).format == InputFormat::kBinList);
static_assert(LayoutOf(InputFormat::kRanges).format == InputFormat::kRanges);
static_assert(std::size(kListLayouts) == static_cast<size_t>(InputFormat::kRanges),
              "one row of kListLayouts per format");

std::vector<std::string_view> SplitHeading(std::string_view heading) {
  std::vector<std::string_view> names;
  size_t begin = 0;
  for (;;) {
    const size_t comma = heading.find(',', begin);
    names.push_back(heading.substr(begin, comma - begin));
    if (comma == std::string_view::npos) return names;
    begin = comma + 1;
  }
}

Columns Resolve(const ListLayout& layout, bool without_optional) {
  Columns c;
  c.layout = &layout;
  c.names = SplitHeading(layout.heading);
  if (without_optional) {
    c.names.erase(std::find(c.names.begin(), c.names.end(), layout.optional_column));
  }
  auto index = [&](std::string_view name) {
    if (name.empty()) return kNoColumn;
    return static_cast<int>(std::find(c.names.begin(), c.names.end(), name) - c.names.begin());
  };
  c.bin = index(layout.bin);
  c.end = index(layout.end);
  c.brand = index(layout.brand);
  c.bank = index(layout.bank);
  c.type1 = index(layout.type1);
  c.type2 = index(layout.type2);
  c.alpha2 = index(layout.alpha2);
  c.alpha3 = index(layout.alpha3);
  c.country = index(layout.country);
  c.phone = index(layout.phone);
  c.url = index(layout.url);
  return c;
}

// The layout for the messages: its heading, its name and the column it may lack. Built by
// appending (GCC 12 warns of an overlap, falsely, in a chain of + here).
std::string Describe(const ListLayout& layout) {
  std::string text = "\"";
  text += layout.heading;
  text += "\" (";
  text += layout.name;
  if (!layout.optional_column.empty()) {
    text += "; ";
    text += layout.optional_column;
    text += " may be missing";
  }
  text += ')';
  return text;
}

}  // namespace

const std::vector<Columns>& AllColumns() {
  static const std::vector<Columns> all = [] {
    std::vector<Columns> columns;
    for (const ListLayout& layout : kListLayouts) {
      columns.push_back(Resolve(layout, false));
      if (!layout.optional_column.empty()) columns.push_back(Resolve(layout, true));
    }
    return columns;
  }();
  return all;
}

bool IsHeading(const CsvRow& row, const Columns& columns) {
  if (row.size() != columns.names.size()) return false;
  for (size_t i = 0; i < row.size(); ++i) {
    if (!SameTextIgnoringCase(TrimControl(row[i]), columns.names[i])) return false;
  }
  return true;
}

std::string Expected(InputFormat format) {
  if (format != InputFormat::kAuto)
    return "the heading " + Describe(LayoutOf(format)) + " or a row";
  std::string text = "the heading ";
  for (const ListLayout& layout : kListLayouts) {
    if (&layout != &kListLayouts[0]) text += " or ";
    text += Describe(layout);
  }
  return text;
}

}  // namespace dravello::importer
