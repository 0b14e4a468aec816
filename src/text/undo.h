// The one edit a memo can take back, and how the user's typing joins into it.
#ifndef DRAVELLO_TEXT_UNDO_H_
#define DRAVELLO_TEXT_UNDO_H_

#include <string>

#include "text/selection.h"

namespace dravello {

// What made an edit. Runs of typing, of Backspace and of Delete join into one undo step.
enum class EditKind { kTyping, kBackspace, kDelete, kOther };

// The last edit: the text between start and end (positions in the text now) replaced removed
// (lines joined by "\n"). Empty until an edit is recorded.
struct UndoStep {
  bool recorded = false;
  TextPosition start;
  TextPosition end;
  std::string removed;
};

// Keeps the last edit. A run stays open for the next edit of the same kind until CloseRun (the
// caret moved) or an edit of another kind.
class UndoRecord {
 public:
  bool CanUndo() const { return step_.recorded; }
  const UndoStep& step() const { return step_; }

  // Notes that the text between from and to, which held removed, was replaced by what now lies
  // between from and end. Joins the open run when the edit goes on where it ended: typing at its
  // end, Backspace at its start, Delete at its place. When memory runs out the step is lost; the
  // edit stands.
  void Record(EditKind kind, TextPosition from, TextPosition to, TextPosition end,
              std::string removed) noexcept;
  // Replaces the step with one that nothing joins (an undo, itself taken back by the next).
  void Set(TextPosition start, TextPosition end, std::string removed);
  // The next edit starts a step of its own.
  void CloseRun() { open_ = false; }
  // Nothing to take back.
  void Forget();

 private:
  UndoStep step_;
  EditKind kind_ = EditKind::kOther;
  bool open_ = false;  // the next edit of kind_ joins the step
};

}  // namespace dravello

#endif  // DRAVELLO_TEXT_UNDO_H_
