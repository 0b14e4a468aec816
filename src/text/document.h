// The text a memo shows and edits, with its one undo step, reporting each change as a range.
#ifndef DRAVELLO_TEXT_DOCUMENT_H_
#define DRAVELLO_TEXT_DOCUMENT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "data/display_list.h"
#include "text/line_buffer.h"
#include "text/selection.h"
#include "text/undo.h"

namespace dravello {

// Told of the document's changes, in the order they were made.
class DocumentObserver {
 public:
  virtual ~DocumentObserver() = default;
  // The text before from and the text after to (positions in the text now) are as they were at
  // the last report; what lies between them is new.
  virtual void TextReplaced(TextPosition from, TextPosition to) = 0;
};

// A list of single-byte lines as the user sees them; the last one may be empty. That empty last
// line is where a final line break leads, and Count() does not count it: Count() of an empty
// document is 0, of one holding one empty line 1, and "abc" and "abc" + CR LF both count 1. Line
// text never holds CR, LF or NUL; text given with breaks is split at CR LF, LF or CR, and a NUL
// ends it. Changes gather until ReportChanges tells the observer of them as one range. Calls that
// take text throw std::bad_alloc when memory runs out, and std::length_error "Text exceeds memo
// capacity" for a line of 4 GB or more; the text is then as it was (an Add of a text with breaks
// may have appended its first lines).
class TextDocument {
 public:
  TextDocument() = default;
  TextDocument(const TextDocument&) = delete;
  TextDocument& operator=(const TextDocument&) = delete;

  // Who ReportChanges tells; nullptr for no one. The observer must outlive the document or be
  // taken away first.
  void SetObserver(DocumentObserver* observer) { observer_ = observer; }

  const LineBuffer& lines() const { return lines_; }
  // Number of lines, the empty line after a final break not counted.
  size_t Count() const {
    const size_t n = lines_.size();
    return lines_[n - 1].empty() ? n - 1 : n;
  }
  // Line i for i up to End().line; valid until the next change.
  std::string_view Line(size_t i) const { return lines_[i]; }
  // The position after the last character: on the empty last line after a final break.
  TextPosition End() const { return lines_.End(); }
  TextPosition Clamp(TextPosition p) const { return lines_.Clamp(p); }
  // Every line followed by CR LF.
  std::string Text() const;
  // The text between from and to (from <= to, both inside the text), lines joined by separator.
  std::string Copy(TextPosition from, TextPosition to, std::string_view separator) const {
    return lines_.Copy(from, to, separator);
  }

  // Whole new texts: the undo step goes. Clear removes every line; SetText takes text's bytes;
  // Show reads list's lines without copying them (see LineBuffer::Show for how long list must
  // stay).
  void Clear();
  void SetText(std::string text);
  void Show(const PlainDisplayList& list);
  // Appends line after the last line (as a new line, so that the text ends with a break); breaks
  // inside it start further lines. The undo step goes. Returns the index of the first new line.
  size_t Add(std::string_view line);

  // Replaces the text between from and to (from <= to, both inside the text) with text and
  // returns the position just after it. The undo step goes, as its positions may no longer be
  // in the text.
  TextPosition Replace(TextPosition from, TextPosition to, std::string_view text);
  // Replace as the user's edit of the given kind, kept as the undo step (joined to the run
  // before it where kind continues it).
  TextPosition Edit(TextPosition from, TextPosition to, std::string_view text, EditKind kind);
  bool CanUndo() const { return undo_.CanUndo(); }
  // The edit Undo takes back.
  const UndoStep& undo_step() const { return undo_.step(); }
  // Takes back the last edit (CanUndo() must hold); a second Undo takes back the Undo. Returns
  // the text put back, from its start (anchor) to its end (caret).
  MemoSelection Undo();
  // The next edit starts an undo step of its own.
  void CloseUndoRun() { undo_.CloseRun(); }

  // Tells the observer of the changes made since the last report, as one range; nothing when
  // there were none.
  void ReportChanges();

 private:
  // Notes that the text between from and to (positions in the text now) is about to be replaced.
  void NoteChange(TextPosition from, TextPosition to);
  // Replace without a word to the undo step.
  TextPosition ReplaceRange(TextPosition from, TextPosition to, std::string_view text);

  LineBuffer lines_;
  UndoRecord undo_;
  DocumentObserver* observer_ = nullptr;

  // The text changed since the last report lies after change_from_ and before the last
  // change_back_lines_ lines and change_back_columns_ bytes (counted from the end).
  bool change_pending_ = false;
  TextPosition change_from_;
  size_t change_back_lines_ = 0;
  size_t change_back_columns_ = 0;
};

}  // namespace dravello

#endif  // DRAVELLO_TEXT_DOCUMENT_H_
