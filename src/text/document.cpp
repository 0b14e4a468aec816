/*
 * Keeps a line buffer, the undo step and one pending change range in agreement. Edits note their
 * range before touching the lines, because its end is measured back from the end of the old text;
 * whole new texts note theirs afterwards. The observer hears nothing until ReportChanges turns the
 * gathered range into current positions.
 */
#include "text/document.h"

#include <algorithm>
#include <utility>

namespace dravello {

std::string TextDocument::Text() const {
  const size_t n = Count();
  std::string out;
  out.reserve(static_cast<size_t>(lines_.text_bytes()) + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    out.append(lines_[i]);
    out.append("\r\n");
  }
  return out;
}

void TextDocument::Clear() {
  lines_.Reset();
  undo_.Forget();
  NoteChange({}, End());  // the whole text is new
}

void TextDocument::SetText(std::string text) {
  lines_.Assign(std::move(text));
  undo_.Forget();
  NoteChange({}, End());
}

void TextDocument::Show(const PlainDisplayList& list) {
  lines_.Show(list);
  undo_.Forget();
  NoteChange({}, End());
}

size_t TextDocument::Add(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  // An empty last line takes the new text, otherwise it goes below: "abc" with or without a final
  // break gives 1.
  const size_t first = lines_.size() - (lines_[lines_.size() - 1].empty() ? 1 : 0);
  NoteChange(End(), End());
  if (line.find_first_of("\r\n") == std::string_view::npos) {
    lines_.AppendLine(line);
  } else {
    bool any = false;
    ForEachLine(line, [&](size_t begin, size_t end) {
      lines_.AppendLine(line.substr(begin, end - begin));
      any = true;
    });
    if (!any) lines_.AppendLine({});
  }
  undo_.Forget();
  return first;
}

TextPosition TextDocument::Replace(TextPosition from, TextPosition to, std::string_view text) {
  const TextPosition end = ReplaceRange(from, to, text);
  undo_.Forget();
  return end;
}

TextPosition TextDocument::ReplaceRange(TextPosition from, TextPosition to, std::string_view text) {
  NoteChange(from, to);
  return lines_.Replace(from, to, text);
}

TextPosition TextDocument::Edit(TextPosition from, TextPosition to, std::string_view text,
                                EditKind kind) {
  // Copied before the replacement can overwrite these bytes; the LF joins let Undo's replacement
  // split them into lines again.
  std::string removed = lines_.Copy(from, to, "\n");
  const TextPosition end = ReplaceRange(from, to, text);
  undo_.Record(kind, from, to, end, std::move(removed));
  return end;
}

MemoSelection TextDocument::Undo() {
  const UndoStep& step = undo_.step();
  // The text about to go becomes the step's removed text, so a second Undo can restore it.
  std::string now = lines_.Copy(step.start, step.end, "\n");
  const TextPosition start = step.start;
  const TextPosition end = ReplaceRange(start, step.end, step.removed);
  undo_.Set(start, end, std::move(now));
  return MemoSelection(start, end);
}

void TextDocument::NoteChange(TextPosition from, TextPosition to) {
  // The text after to survives the replacement, so distances from the end stay valid while line
  // indexes shift: column 2 of a five-byte last line gives 0 and 3.
  const size_t back_lines = lines_.size() - 1 - to.line;
  const size_t back_columns = lines_[to.line].size() - to.column;
  if (!change_pending_ || from < change_from_) change_from_ = from;
  if (!change_pending_ || back_lines < change_back_lines_ ||
      (back_lines == change_back_lines_ && back_columns < change_back_columns_)) {
    change_back_lines_ = back_lines;
    change_back_columns_ = back_columns;
  }
  change_pending_ = true;
}

void TextDocument::ReportChanges() {
  if (!change_pending_) return;
  // Cleared before the call, so a change the observer makes stays pending for the next report.
  change_pending_ = false;
  const size_t line = lines_.size() - 1 - std::min(change_back_lines_, lines_.size() - 1);
  const size_t length = lines_[line].size();
  const TextPosition to{line, length - std::min(change_back_columns_, length)};
  const TextPosition from = std::min(lines_.Clamp(change_from_), to);
  if (observer_ != nullptr) observer_->TextReplaced(from, to);
}

}  // namespace dravello
