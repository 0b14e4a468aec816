#include "config/ini_lists.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "base/threads.h"

namespace dravello {
namespace {

// The number of a list's entry key: name is prefix (in any letter case) and a number from 1 to
// last in plain decimal, as ListEntryKey writes it; 0 for any other name.
int64_t EntryNumber(std::string_view name, std::string_view prefix, int64_t last) {
  // Eighteen digits cannot overflow, and are more than any list holds.
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 18 ||
      !SameTextIgnoringCase(name.substr(0, prefix.size()), prefix)) {
    return 0;
  }
  const std::string_view digits = name.substr(prefix.size());
  if (digits.front() == '0') return 0;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= last ? number : 0;
}

// Lists this long or longer are read on several threads.
constexpr size_t kBytesPerPiece = size_t{2} << 20;
constexpr size_t kEntriesPerPiece = 64 * 1024;

// The lines of sections()[section] whose key is prefix and a number from 1 to count, in pieces
// walked at once: each piece's lines in text order, the pieces in text order.
std::vector<std::vector<IniNumbered>> NumberedLines(const IniText& text, size_t section,
                                                    std::string_view prefix, int64_t count) {
  const std::string& bytes = text.text();
  const size_t begin = text.sections()[section].header.next;
  const size_t end = text.sections()[section].lines_end;
  const unsigned pieces = TasksFor(end - begin, kBytesPerPiece);
  std::vector<size_t> starts(pieces + 1, end);
  starts[0] = begin;
  for (unsigned k = 1; k < pieces; ++k)
    starts[k] = std::max(starts[k - 1], text.LineAfter(begin + (end - begin) / pieces * k, end));
  std::vector<std::vector<IniNumbered>> parts(pieces);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    // Filled apart from the others' (their vectors share cache lines), then handed over.
    std::vector<IniNumbered> part;
    text.ForEachKeyIn(starts[k], starts[k + 1], [&](const IniText::Line& line) {
      const int64_t number = EntryNumber(text.Name(line), prefix, count);
      if (number < 1) return true;
      const std::string_view value = text.Value(line);
      part.push_back({static_cast<size_t>(value.data() - bytes.data()), value.size(), number});
      return true;
    });
    parts[k] = std::move(part);
  });
  return parts;
}

// The first line of each number in *parts, in text order, each part emptied once taken. Sets
// bit n of *seen for each number n taken (count / 64 + 1 words), and *in_order to whether the
// numbers come in ascending order.
std::vector<IniNumbered> FirstOfEachNumber(std::vector<std::vector<IniNumbered>>* parts,
                                           int64_t count, std::vector<uint64_t>* seen,
                                           bool* in_order) {
  seen->assign(static_cast<size_t>(count) / 64 + 1, 0);
  *in_order = true;
  size_t total_found = 0;
  for (const std::vector<IniNumbered>& part : *parts)
    total_found += part.size();
  std::vector<IniNumbered> found;
  found.reserve(std::min(total_found, static_cast<size_t>(count)));
  for (std::vector<IniNumbered>& part : *parts) {
    for (const IniNumbered& entry : part) {
      uint64_t& word = (*seen)[static_cast<size_t>(entry.number) / 64];
      const uint64_t bit = uint64_t{1} << (entry.number % 64);
      if ((word & bit) != 0) continue;
      word |= bit;
      if (!found.empty() && entry.number < found.back().number) *in_order = false;
      found.push_back(entry);
    }
    std::vector<IniNumbered>().swap(part);
  }
  return found;
}

// found, entries of distinct numbers whose bits seen holds, in number order without a sort: an
// entry's place is the number of entries with a lower number, counted from the bits.
std::vector<IniNumbered> InNumberOrder(const std::vector<IniNumbered>& found,
                                       const std::vector<uint64_t>& seen) {
  std::vector<uint32_t> before(seen.size());
  uint32_t total = 0;
  for (size_t w = 0; w < seen.size(); ++w) {
    before[w] = total;
    total += static_cast<uint32_t>(std::popcount(seen[w]));
  }
  std::vector<IniNumbered> ordered(found.size());
  for (const IniNumbered& entry : found) {
    const size_t w = static_cast<size_t>(entry.number) / 64;
    const uint64_t lower = seen[w] & ((uint64_t{1} << (entry.number % 64)) - 1);
    ordered[before[w] + static_cast<uint32_t>(std::popcount(lower))] = entry;
  }
  return ordered;
}

}  // namespace

std::vector<IniNumbered> NumberedListEntries(const IniText& text, const ListKeys& keys,
                                             int64_t count) {
  // One walk over the section's key lines instead of a search for each number: a key is the
  // prefix (in any letter case) and the number in plain decimal, as ListEntryKey writes it. A
  // long section is walked in pieces at once, each collecting its numbered lines; their first
  // lines of each number are then taken in the file's order.
  const size_t s = text.FindSection(IniTrim(keys.section));
  if (s == IniText::kNone) return {};
  std::vector<std::vector<IniNumbered>> parts = NumberedLines(text, s, IniTrim(keys.prefix), count);
  // Of the lines of one name the first counts; one bit per number tells which came already.
  std::vector<uint64_t> seen;
  bool in_order = false;
  std::vector<IniNumbered> found = FirstOfEachNumber(&parts, count, &seen, &in_order);
  if (in_order) return found;
  return InNumberOrder(found, seen);
}

void CopyListValues(const IniText& text, const std::vector<IniNumbered>& found,
                    const std::function<std::string&(const IniNumbered&)>& slot) {
  const size_t n = found.size();
  const unsigned pieces = TasksFor(n, kEntriesPerPiece);
  RunTasksAtOnce(pieces, [&](unsigned k) {
    for (size_t i = n / pieces * k; i < (k + 1 == pieces ? n : n / pieces * (k + 1)); ++i)
      slot(found[i]).assign(text.text(), found[i].begin, found[i].size);
  });
}

namespace {

// Where a list's count and entries go in the text: the lines they replace and the place of the
// lines added.
struct ListPlan {
  // A numbered line the list replaces: index 0 for the count, i for entry i.
  struct Target {
    size_t value_begin, value_end;
    size_t index;
  };
  const IniListEntries* list = nullptr;
  std::string_view section;        // its name, blanks dropped
  size_t found = IniText::kNone;   // its index in sections(), kNone for a new section
  std::string count;               // the count's value
  std::vector<Target> targets;     // in file order
  std::vector<uint64_t> has_line;  // one bit for each index: a target replaces it
  IniText::Line last_key;  // new keys go after it: the section's last key line or its header

  std::string_view ValueOf(size_t index) const {
    return index == 0 ? std::string_view(count) : std::string_view(list->entries[index - 1]);
  }
  std::string KeyOf(size_t index) const {
    return index == 0 ? std::string(list->keys.count_key)
                      : ListEntryKey(list->keys, static_cast<int64_t>(index));
  }
  bool HasLine(size_t index) const { return (has_line[index / 64] >> (index % 64)) & 1; }
};

// Whether the one pass writes these keys as writing them one by one would: names without blanks
// around them, which read back as written, and a count key that no entry key can equal.
bool KeysFitOnePass(const ListKeys& keys) {
  const std::string_view count_key = keys.count_key;
  const std::string_view prefix = keys.prefix;
  return IniTrim(count_key) == count_key && IniTrim(prefix) == prefix && !prefix.empty() &&
         !(count_key.size() >= prefix.size() &&
           SameTextIgnoringCase(count_key.substr(0, prefix.size()), prefix));
}

// The plan of list in text, its lines found in one walk over its section: each numbered line
// the list replaces (of the lines of one index the first, in text order) and its last key line.
ListPlan PlanList(const IniText& text, const IniListEntries& list) {
  ListPlan plan;
  plan.list = &list;
  plan.section = IniTrim(list.keys.section);
  plan.count = std::to_string(list.entries.size());
  plan.found = text.FindSection(plan.section);
  if (plan.found == IniText::kNone) return plan;
  const std::string_view count_key = list.keys.count_key;
  const std::string_view prefix = list.keys.prefix;
  const size_t last = list.entries.size();
  plan.last_key = text.sections()[plan.found].header;
  plan.has_line.assign(last / 64 + 1, 0);
  text.ForEachKey(plan.found, [&](const IniText::Line& line) {
    plan.last_key = line;
    const std::string_view name = text.Name(line);
    size_t index = 0;
    if (!SameTextIgnoringCase(name, count_key)) {
      const int64_t number = EntryNumber(name, prefix, static_cast<int64_t>(last));
      if (number < 1) return true;
      index = static_cast<size_t>(number);
    }
    uint64_t& word = plan.has_line[index / 64];
    const uint64_t bit = uint64_t{1} << (index % 64);
    if ((word & bit) == 0) {
      word |= bit;
      plan.targets.push_back({line.value_begin, line.value_end, index});
    }
    return true;
  });
  return plan;
}

// About the most bytes the plan's list adds to the text: each of its lines new.
size_t AddedBytes(const ListPlan& plan) {
  const std::string_view count_key = plan.list->keys.count_key;
  const std::string_view prefix = plan.list->keys.prefix;
  size_t added = count_key.size() + plan.count.size() + 8 + plan.section.size();
  for (const std::string& entry : plan.list->entries)
    added += prefix.size() + entry.size() + 24;
  return added;
}

// The plans of the sections the text holds, in the text's order.
std::vector<const ListPlan*> InTextOrder(const std::vector<ListPlan>& plans) {
  std::vector<const ListPlan*> in_text;
  for (const ListPlan& plan : plans) {
    if (plan.found != IniText::kNone) in_text.push_back(&plan);
  }
  std::sort(in_text.begin(), in_text.end(),
            [](const ListPlan* a, const ListPlan* b) { return a->found < b->found; });
  return in_text;
}

// Appends bytes from *copied on to *out with the value of each of the plan's targets that
// differs replaced, *copied then past the last one. True when a value was replaced.
bool ReplaceValues(const std::string& bytes, const ListPlan& plan, size_t* copied,
                   std::string* out) {
  bool changed = false;
  for (const ListPlan::Target& target : plan.targets) {
    const std::string_view value = plan.ValueOf(target.index);
    if (std::string_view(bytes).substr(target.value_begin, target.value_end - target.value_begin) ==
        value) {
      continue;
    }
    out->append(bytes, *copied, target.value_begin - *copied);
    out->append(value);
    *copied = target.value_end;
    changed = true;
  }
  return changed;
}

// Appends bytes from *copied up to the end of the plan's last key line, then a line for each of
// the list's keys without one, *copied then past what was taken. True when a line was added.
bool AddMissingKeys(const std::string& bytes, const ListPlan& plan, const std::string& eol,
                    size_t* copied, std::string* out) {
  bool changed = false;
  // After the last key line; after its text when it is the file's last line without a break.
  const bool last_line_unbroken = plan.last_key.next == plan.last_key.end;
  const size_t at = last_line_unbroken ? plan.last_key.end : plan.last_key.next;
  out->append(bytes, *copied, at - *copied);
  *copied = at;
  for (size_t index = 0; index <= plan.list->entries.size(); ++index) {
    if (plan.HasLine(index)) continue;
    if (last_line_unbroken) out->append(eol);
    out->append(plan.KeyOf(index)).append("=").append(plan.ValueOf(index));
    if (!last_line_unbroken) {
      out->append(eol);
      // A lone CR put before the LF of the empty line that follows makes one CR LF break with
      // it, as it does when the keys are written one by one: the next key goes after that LF.
      if (eol == "\r" && *copied < bytes.size() && bytes[*copied] == '\n') {
        out->push_back('\n');
        ++*copied;
      }
    }
    changed = true;
  }
  return changed;
}

// Appends to *out, bytes edited, the sections of the plans that bytes lacks, on lines of their
// own (the first after a line break when bytes ends without one). True when there was one.
bool AppendNewSections(const std::string& bytes, const std::vector<ListPlan>& plans,
                       const std::string& eol, std::string* out) {
  bool changed = false;
  for (const ListPlan& plan : plans) {
    if (plan.found != IniText::kNone) continue;
    if (!changed && !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
      out->append(eol);
    }
    out->append("[").append(plan.section).append("]").append(eol);
    for (size_t index = 0; index <= plan.list->entries.size(); ++index)
      out->append(plan.KeyOf(index)).append("=").append(plan.ValueOf(index)).append(eol);
    changed = true;
  }
  return changed;
}

}  // namespace

std::optional<bool> EditedLists(const IniText& text, std::span<const IniListEntries> lists,
                                std::string* out) {
  // Writing key by key replaces the first line of a key's name in the first section of the list's
  // name, or adds the key after the section's last key line, or adds the section at the end of
  // the file. Here the lines each write finds are found in one walk over each list's section, and
  // the new text is made in one pass: this gives the same bytes as long as no two writes reach the
  // same line (distinct sections, a count key no entry key can equal) and each key is written as
  // its line will read (no blanks around it).
  std::vector<ListPlan> plans;
  plans.reserve(lists.size());
  size_t added_bytes = 0;
  for (const IniListEntries& list : lists) {
    if (!KeysFitOnePass(list.keys)) return std::nullopt;
    for (const ListPlan& plan : plans) {
      if (SameTextIgnoringCase(plan.section, IniTrim(list.keys.section))) return std::nullopt;
    }
    plans.push_back(PlanList(text, list));
    added_bytes += AddedBytes(plans.back());
  }

  const std::string& bytes = text.text();
  const std::string eol = IniLineBreakOf(bytes);
  bool changed = false;
  out->clear();
  out->reserve(bytes.size() + added_bytes);
  size_t copied = 0;  // bytes is in *out up to here
  for (const ListPlan* plan : InTextOrder(plans)) {
    changed |= ReplaceValues(bytes, *plan, &copied, out);
    changed |= AddMissingKeys(bytes, *plan, eol, &copied, out);
  }
  out->append(bytes, copied);
  changed |= AppendNewSections(bytes, plans, eol, out);
  return changed;
}

}  // namespace dravello
