// The configuration's lists in a profile file's text: a numbered list read in one walk of its
// section, and several lists written in one pass over the text.
#ifndef DRAVELLO_CONFIG_INI_LISTS_H_
#define DRAVELLO_CONFIG_INI_LISTS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/ini_text.h"

namespace dravello {

// One list to write: its keys and its new entries.
struct IniListEntries {
  const ListKeys& keys;
  const std::vector<std::string>& entries;
};

// An entry of a list found in the text: where its value is, unquoted, and its number.
struct IniNumbered {
  size_t begin, size;
  int64_t number;
};

// The numbered keys 1 to count of the list's section in text (of the lines of one name the
// first, as IniText::FindKey finds it): their numbers and where their values are, in number
// order. Time in proportion to the section's bytes and the count; a long section is walked in
// pieces at once.
std::vector<IniNumbered> NumberedListEntries(const IniText& text, const ListKeys& keys,
                                             int64_t count);

// Copies the value of each entry of text into slot(entry), a distinct string for each; several
// threads at once for many entries.
void CopyListValues(const IniText& text, const std::vector<IniNumbered>& found,
                    const std::function<std::string&(const IniNumbered&)>& slot);

// Sets *out to text with each list's count (keys.count_key) and entries (ListEntryKey) written as
// writing them one by one with IniText::Edited would write them, in one pass over the text; false
// when nothing changes. Nothing (*out then undefined) when the lists cannot be written that way:
// lists in one section, or keys that may meet; the caller then writes key by key.
std::optional<bool> EditedLists(const IniText& text, std::span<const IniListEntries> lists,
                                std::string* out);

}  // namespace dravello

#endif  // DRAVELLO_CONFIG_INI_LISTS_H_
