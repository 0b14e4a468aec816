#include "config/ini_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/text.h"

namespace dravello {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A value enclosed in a matching pair of quotes loses them.
std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// The first c in text[from, to), or kNone.
size_t FindIn(const std::string& text, char c, size_t from, size_t to) {
  const void* at = from < to ? std::memchr(text.data() + from, c, to - from) : nullptr;
  return at == nullptr ? IniText::kNone
                       : static_cast<size_t>(static_cast<const char*>(at) - text.data());
}

}  // namespace

std::string IniValueFor(std::string_view text) {
  const bool changed_by_reader = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) ||
                                                   Unquote(text).size() != text.size());
  if (!changed_by_reader) return std::string(text);
  return "\"" + std::string(text) + "\"";
}

std::string_view IniTrim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

std::string IniLineBreakOf(const std::string& text) {
  const size_t at = text.find_first_of("\r\n");
  if (at == std::string::npos) return "\r\n";
  if (text[at] == '\n') return "\n";
  return (at + 1 < text.size() && text[at + 1] == '\n') ? "\r\n" : "\r";
}

void IniText::Assign(std::string text) {
  text_ = std::move(text);
  Reindex();
}

void IniText::Clear() {
  text_.clear();
  sections_.clear();
}

std::string_view IniText::Name(const Line& line) const {
  return std::string_view(text_).substr(line.name_begin, line.name_end - line.name_begin);
}

std::string_view IniText::Value(const Line& line) const {
  return Unquote(RawValue(line));
}

std::string_view IniText::RawValue(const Line& line) const {
  return std::string_view(text_).substr(line.value_begin, line.value_end - line.value_begin);
}

IniText::Line IniText::ParseLine(size_t pos) const {
  const char* text = text_.data();
  const size_t n = text_.size();
  Line line;
  size_t end = pos;
  while (end < n && text[end] != '\r' && text[end] != '\n')
    ++end;
  size_t next = end;
  if (end < n) next += (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ? 2 : 1;
  line.end = end;
  line.next = next;

  auto trimmed = [text](size_t from, size_t to, size_t& out_begin, size_t& out_end) {
    while (from < to && IsBlank(text[from]))
      ++from;
    while (to > from && IsBlank(text[to - 1]))
      --to;
    out_begin = from;
    out_end = to;
  };
  size_t b = pos;
  while (b < end && IsBlank(text[b]))
    ++b;
  if (b < end && text[b] == '[') {
    const size_t close = FindIn(text_, ']', b + 1, end);
    if (close != kNone) {
      line.kind = Line::Kind::kSection;
      trimmed(b + 1, close, line.name_begin, line.name_end);
    }
  } else if (b < end && text[b] != ';') {
    const size_t eq = FindIn(text_, '=', b, end);
    if (eq != kNone) {
      line.kind = Line::Kind::kKey;
      trimmed(b, eq, line.name_begin, line.name_end);
      trimmed(eq + 1, end, line.value_begin, line.value_end);
    }
  }
  return line;
}

void IniText::Reindex() {
  // Only section lines are indexed, found through their "[": a file of millions of keys, blank
  // lines or comments needs no more than its bytes, and indexing it costs one search for "[".
  // A "[" opens a section line when only blanks come between it and the start of its line.
  std::vector<Section>().swap(sections_);
  const char* text = text_.data();
  const size_t n = text_.size();
  size_t from = 0;
  while (from < n) {
    const void* hit = std::memchr(text + from, '[', n - from);
    if (hit == nullptr) break;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text);
    size_t begin = at;
    while (begin > 0 && IsBlank(text[begin - 1]))
      --begin;
    if (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r') {
      from = at + 1;
      continue;
    }
    const Line line = ParseLine(begin);
    if (line.kind == Line::Kind::kSection) {
      if (!sections_.empty()) sections_.back().lines_end = begin;
      sections_.push_back(Section{line, n});
    }
    from = line.next;
  }
}

size_t IniText::FindSection(std::string_view section) const {
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (SameTextIgnoringCase(Name(sections_[i].header), section)) return i;
  }
  return kNone;
}

bool IniText::FindKey(size_t section, std::string_view key, Line* found) const {
  bool any = false;
  ForEachKey(section, [&](const Line& line) {
    if (!SameTextIgnoringCase(Name(line), key)) return true;
    *found = line;
    any = true;
    return false;
  });
  return any;
}

size_t IniText::LineAfter(size_t pos, size_t end) const {
  // The first line break at or after pos ends a line (the LF of a CR LF too).
  const char* text = text_.data();
  while (pos < end && text[pos] != '\r' && text[pos] != '\n')
    ++pos;
  if (pos < end) pos += (text[pos] == '\r' && pos + 1 < end && text[pos + 1] == '\n') ? 2 : 1;
  return std::min(pos, end);
}

bool IniText::Edited(std::string_view section, std::string_view key, std::string_view value,
                     std::string* out) const {
  const std::string eol = IniLineBreakOf(text_);
  std::string entry = std::string(key) + "=" + std::string(value);
  const size_t s = FindSection(section);
  Line line;
  if (s == kNone) {
    // A new section goes at the end of the file.
    *out = text_;
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') *out += eol;
    *out += "[" + std::string(section) + "]" + eol + entry + eol;
  } else if (FindKey(s, key, &line)) {
    // Only the value changes; the name, the blanks around the value and the line break stay.
    if (RawValue(line) == value) return false;
    *out = text_.substr(0, line.value_begin);
    *out += value;
    *out += text_.substr(line.value_end);
  } else {
    // A new key goes after the last key line of its section (after the header if it has none).
    line = sections_[s].header;
    ForEachKey(s, [&line](const Line& key_line) {
      line = key_line;
      return true;
    });
    if (line.next == line.end) {  // the last line of the file, without a line break
      *out = text_.substr(0, line.end) + eol + entry + text_.substr(line.end);
    } else {
      *out = text_.substr(0, line.next) + entry + eol + text_.substr(line.next);
    }
  }
  return true;
}

}  // namespace dravello
