// The memo as accessibility clients (screen readers) see it: an editable multi-line text whose
// lines are joined by "\n", one character per byte through the Windows-1252 edge. Queries read
// only the lines they cover: line starts are kept by a LineOffsetIndex that follows the memo's
// textReplaced signal. Caret, selection and text changes are reported as Qt's text events while
// Qt's accessibility is active; while it is not (no client listens, though Qt may have made the
// interface), a change only drops the index, to be measured again at the next query.
#ifndef DRAVELLO_APP_CONTROLS_MEMO_MEMO_ACCESSIBLE_H_
#define DRAVELLO_APP_CONTROLS_MEMO_MEMO_ACCESSIBLE_H_

#include <QAccessibleWidget>
#include <QObject>
#include <cstdint>

#include "text/line_offset_index.h"
#include "text/selection.h"

namespace dravello {

class Memo;

class MemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit MemoAccessible(Memo* memo);

  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;
  using QAccessibleWidget::text;

  // QAccessibleTextInterface. Offsets outside the text are clamped into it; the one selection
  // is the memo's.
  void selection(int selection_index, int* start_offset, int* end_offset) const override;
  int selectionCount() const override;
  void addSelection(int start_offset, int end_offset) override;
  void removeSelection(int selection_index) override;
  void setSelection(int selection_index, int start_offset, int end_offset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int start_offset, int end_offset) const override;
  // Lines and paragraphs are the memo's lines, each with the "\n" after it; characters, words
  // and sentences follow Qt's rules within a line and the two lines on each side of it.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                           int* end_offset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                          int* end_offset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                       int* end_offset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int start_index, int end_index) override;
  QString attributes(int offset, int* start_offset, int* end_offset) const override;

 private:
  // -1, 0 or 1: the line or piece before, at or after offset.
  QString TextNear(int where, int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                   int* end_offset) const;
  QString LineNear(int where, int offset, int* start_offset, int* end_offset) const;
  Memo* memo() const;
  int Count() const;
  int Offset(TextPosition p) const;
  TextPosition Position(int offset) const;
  // The text between two offsets, lines joined by "\n".
  QString Text(uint64_t start, uint64_t end) const;

  void OnTextReplaced(TextPosition from, TextPosition to);
  // Sends the caret and selection events for what moved since the last report.
  void ReportCaret();
  // Nothing reported yet: the next change sends no text event, the next move a caret event.
  void ForgetReports();
  // Runs a report; when it fails, the index and the reports start afresh.
  template <typename F>
  void Guarded(F&& report) noexcept;

  mutable LineOffsetIndex index_;
  bool size_known_ = false;  // reported_size_ is the size of the text before the next change
  uint64_t reported_size_ = 0;
  int reported_caret_ = -1;
  int reported_selection_start_ = -1;
  int reported_selection_end_ = -1;
  QObject receiver_;  // the connections to the memo live as long as this interface
};

// Makes Qt's accessibility use MemoAccessible for every memo. Only the first call acts;
// InitControls makes it.
void InstallMemoAccessible();

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_MEMO_MEMO_ACCESSIBLE_H_
