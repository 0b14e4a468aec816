/*
 * Holds one undo step and decides by position whether a new edit extends it or replaces it.
 * Joining needs an open run, a recorded step and the same kind of edit.
 */
#include "text/undo.h"

#include <utility>

namespace dravello {

void UndoRecord::Record(EditKind kind, TextPosition from, TextPosition to, TextPosition end,
                        std::string removed) noexcept {
  try {
    bool joined = false;
    if (open_ && step_.recorded && kind_ == kind) {
      if (kind == EditKind::kTyping && from == to && from == step_.end) {
        step_.end = end;
        joined = true;
      } else if (kind == EditKind::kBackspace && to == step_.start && step_.start == step_.end) {
        // Backspace removes leftwards, so the new text goes in front: "c" and then "b" gives "bc".
        step_.removed.insert(0, removed);
        step_.start = step_.end = from;
        joined = true;
      } else if (kind == EditKind::kDelete && from == step_.start && step_.start == step_.end) {
        // Delete removes rightwards from a fixed place, so the text is appended and the positions
        // stay.
        step_.removed += removed;
        joined = true;
      }
    }
    if (!joined) step_ = UndoStep{true, from, end, std::move(removed)};
    kind_ = kind;
    open_ = kind == EditKind::kTyping || kind == EditKind::kBackspace || kind == EditKind::kDelete;
  } catch (...) {
    Forget();  // the edit stands; only its undo is lost
  }
}

void UndoRecord::Set(TextPosition start, TextPosition end, std::string removed) {
  step_ = UndoStep{true, start, end, std::move(removed)};
  kind_ = EditKind::kOther;
  open_ = false;
}

void UndoRecord::Forget() {
  step_ = UndoStep();
  kind_ = EditKind::kOther;
  open_ = false;
}

}  // namespace dravello
