/*
 * A scrolling view and editor for text held as bytes in a list of lines. Keys, input methods,
 * paste and menu commands end in Edit, which replaces the selection, records the single undo step
 * and calls Changed. Changed refreshes the scroll bars and emits the signals, or leaves that to
 * EndUpdate while an update is open. Widths are kept in 1/64 pixel with one fixed advance per byte
 * value, and painting, caret placement and hit testing share that table. A ranged edit must be
 * noted with NoteChange before the lines change, since the range is remembered by its distance
 * from the end of the text.
 */
#include "app/controls/memo.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimerEvent>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>

#include "app/controls/ansi_text.h"
#include "app/controls/memo_accessible.h"
#include "data/errors.h"
#include "data/file_writer.h"

namespace dravello {
namespace {

constexpr int kLeftMargin = 3;  // pixels between the frame and the text
constexpr int kTopMargin = 1;
constexpr int kCaretWidth = 1;
// How often the view scrolls while a drag is held outside it: 50 ms gives about 20 steps a second.
constexpr int kDragScrollMs = 50;
// SaveToFile hands text to the writer whenever this much has gathered, so a large text is never
// copied whole.
constexpr size_t kSaveBatch = size_t{1} << 20;
// Below this much text the widest line is measured again after every removal.
constexpr uint64_t kExactWidthBytes = uint64_t{1} << 20;

constexpr int kTabSpaces = 4;  // a tab shows as this many blanks

// What a byte is drawn as: control bytes as their control pictures, so none is invisible. A tab
// is measured apart (kTabSpaces blanks) and not drawn.
QChar DisplayChar(unsigned char b) {
  // The control pictures follow the order of the codes, so 0x0D becomes U+240D. DEL does not fit
  // that row and has its own picture at U+2421.
  if (b < 0x20) return QChar(static_cast<char16_t>(0x2400 + b));
  if (b == 0x7F) return QChar(static_cast<char16_t>(0x2421));
  return AnsiToQChar(b);
}

QString DisplayString(std::string_view bytes) {
  QString out = AnsiToQString(bytes);
  QChar* p = out.data();
  for (qsizetype i = 0; i < out.size(); ++i) {
    // The cast back to a byte loses nothing, since only values below 0x20 and 0x7F itself reach
    // it.
    const char16_t u = p[i].unicode();
    if (u < 0x20 || u == 0x7F) p[i] = DisplayChar(static_cast<unsigned char>(u));
  }
  return out;
}

// Characters a double click or Ctrl+arrow treats as one run: blanks, word characters, others.
enum class CharClass { kBlank, kWord, kOther };

CharClass ClassOf(char byte) {
  const auto b = static_cast<unsigned char>(byte);
  // Control bytes count as blanks as well, so tabs and spaces mixed together form one run.
  if (b <= 0x20 || b == 0xA0) return CharClass::kBlank;
  const QChar c = AnsiToQChar(b);
  if (c.isLetterOrNumber() || c == QLatin1Char('_')) return CharClass::kWord;
  return CharClass::kOther;
}

// Printable text that a key gives without a command modifier: Ctrl, Alt (menu mnemonics) and
// Meta keep their keys for shortcuts; Ctrl+Alt together is AltGr on Windows and types.
bool IsTypedText(const QKeyEvent* event) {
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = (mods & Qt::ControlModifier) != 0;
  const bool alt = (mods & Qt::AltModifier) != 0;
  // Exactly one of Ctrl and Alt held means a command. Neither, or both as AltGr, lets the text
  // through.
  if ((mods & Qt::MetaModifier) || ctrl != alt) return false;
  const QString text = event->text();
  // Keys such as Escape and Backspace carry a control character as their text, which isPrint()
  // turns away.
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// Enter or Return that types a line break: with Ctrl, Alt or Meta held it is left to shortcuts.
bool IsLineBreakKey(const QKeyEvent* event) {
  const Qt::KeyboardModifiers command = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
         (event->modifiers() & command) == 0;
}

// Qt menus show what follows the tab in the shortcut column. It is display only: no shortcut is
// registered, and the keys themselves are handled in HandleKey.
QString MenuText(const char* text, QKeySequence::StandardKey key) {
  const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
  QString label = QString::fromLatin1(text);
  if (!shortcut.isEmpty()) label += QLatin1Char('\t') + shortcut;
  return label;
}

}  // namespace

Memo::Memo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // A bar that is always there keeps the viewport's width from changing when the number of lines
  // passes one page.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  // Qt no longer clears the viewport before a paint, so PaintLines has to fill the whole area
  // itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  InstallMemoAccessible();
  // The metrics come first: UpdateScrollBars divides by line_height_ and uses the advance table.
  UpdateMetrics();
  UpdateScrollBars();
}

Memo::~Memo() = default;

// Runs a command that may throw, for instance when memory runs out, and ends the exception here
// with a beep, because Qt does not support exceptions passing through its event loop. Whatever the
// command did before the throw stays done, so commands should prepare what can fail before they
// change state.
template <typename F>
void Memo::Guarded(F&& command) const noexcept {
  try {
    command();
  } catch (const std::exception& e) {
    qWarning("%s: %s", qPrintable(objectName()), e.what());
    QApplication::beep();
  } catch (...) {
    QApplication::beep();
  }
}

// ---- The line list --------------------------------------------------------------------------

size_t Memo::Count() const {
  // The list holds at least one entry, and the empty entry after a final line break is not
  // counted. "a" followed by a break has two entries and counts 1; an empty memo has one empty
  // entry and counts 0.
  const size_t n = lines_.size();
  return lines_[n - 1].empty() ? n - 1 : n;
}

std::string_view Memo::Line(size_t i) const {
  Q_ASSERT(i < lines_.size());
  return lines_[i];
}

void Memo::Clear() {
  lines_.Reset();
  // A running scan would go on over lines that are gone, so it is cancelled with the text.
  width_scan_ = std::string::npos;
  width_timer_.stop();
  max_width64_ = 0;
  ResetView();
  Changed();
}

// Shows the list without measuring it here. The widest line is found afterwards in timer steps, so
// the horizontal range starts small and grows while the scan runs.
void Memo::ShowLines(const PlainDisplayList& lines) {
  lines_.Show(lines);
  max_width64_ = 0;
  ResetView();
  StartWidthScan();
  Changed();
}

void Memo::StartWidthScan() {
  width_scan_ = 0;
  // A zero interval fires whenever the event loop has no other events waiting, so the memo stays
  // responsive between steps.
  width_timer_.start(0, this);
}

void Memo::ScanWidths() {
  // Each step measures up to 65,536 lines. A list of 150,000 lines is done in three steps, ending
  // at 65,536, 131,072 and 150,000.
  constexpr size_t kLinesPerStep = size_t{1} << 16;
  const size_t n = lines_.size();
  const size_t end = std::min(n, width_scan_ + kLinesPerStep);
  const int64_t before = max_width64_;
  // NoteWidth takes its last line inclusively, hence the minus one.
  NoteWidth(width_scan_, end - 1);
  width_scan_ = end;
  if (width_scan_ >= n) {
    width_scan_ = std::string::npos;
    width_timer_.stop();
  }
  // The bars are touched only when this step found a wider line.
  if (max_width64_ != before) UpdateScrollBars();
}

void Memo::SetText(std::string_view text) {
  lines_.Assign(std::string(text));
  // Measures every line at once and cancels a scan left from earlier text. It must come before
  // Changed, which sizes the horizontal bar from the result.
  RecomputeMaxWidth();
  ResetView();
  Changed();
}

void Memo::LoadFromFile(const std::string& path) {
  // The old text is dropped before the file is read, so a failed read leaves the memo empty. The
  // catch announces that change before it passes the error on to the caller.
  lines_.Reset();
  max_width64_ = 0;
  ResetView();
  try {
    lines_.Assign(ReadFileBytes(path));
  } catch (...) {
    Changed();
    throw;
  }
  RecomputeMaxWidth();
  Changed();
}

void Memo::Add(std::string_view line) {
  // Anything from the first NUL on is dropped. Without a NUL, find() returns npos and substr()
  // keeps the whole line.
  line = line.substr(0, line.find('\0'));
  // The first line to measure afterwards. If the list ends in an empty entry, the new text goes
  // there; otherwise it starts a new entry after the unfinished line. With entries "a" and "" this
  // gives 1.
  const size_t first = lines_.size() - (lines_[lines_.size() - 1].empty() ? 1 : 0);
  // An empty range at the end, noted before the append, marks only the added text as changed.
  NoteChange(lines_.End(), lines_.End());
  if (line.find_first_of("\r\n") == std::string_view::npos) {
    lines_.AppendLine(line);
  } else {
    bool any = false;
    ForEachLine(line, [&](size_t begin, size_t end) {
      lines_.AppendLine(line.substr(begin, end - begin));
      any = true;
    });
    // Makes sure that a call adds at least one line even if ForEachLine reports none.
    if (!any) lines_.AppendLine({});
  }
  // The last added line is size() - 2, as the empty entry that follows it is the final one.
  NoteWidth(first, lines_.size() - 2);
  if (width_scan_ != std::string::npos) width_scan_ = 0;  // a scan goes over the new lines too
  // Added lines cannot be undone, and an older step is dropped with them, so Undo never acts
  // across an Add.
  undo_ = UndoStep();
  undo_open_ = false;
  selection_.MoveTo(lines_.End());
  desired_x64_ = -1;
  Changed();
  EnsureCaretVisible();
}

// Updates nest: only the outermost call turns painting off, and each call needs its own EndUpdate.
// Until then the text changes at once, while scroll bars, caret reveal and signals wait.
void Memo::BeginUpdate() {
  if (update_depth_++ == 0) viewport()->setUpdatesEnabled(false);
}

void Memo::EndUpdate() {
  // A call without a matching BeginUpdate does nothing, and an inner one only lowers the depth.
  if (update_depth_ == 0 || --update_depth_ > 0) return;
  viewport()->setUpdatesEnabled(true);
  // The ranges must be current before the caret is revealed, because a scroll bar cuts a value
  // down to its old range.
  UpdateScrollBars();
  if (reveal_caret_pending_) {
    reveal_caret_pending_ = false;
    EnsureCaretVisible();
  }
  viewport()->update();
  // EmitChanged reports the selection too, so the other branch serves updates that only moved the
  // caret or the selection.
  if (changed_in_update_) {
    changed_in_update_ = false;
    EmitChanged();
  } else {
    ReportSelection();
  }
}

std::string Memo::Text() const {
  const size_t n = Count();
  std::string out;
  // Two bytes per line are set aside for the break. Each counted line gets one, so a last line
  // without a break gains it: "a" and "b" come out as a\r\nb\r\n.
  out.reserve(static_cast<size_t>(lines_.text_bytes()) + 2 * n);
  for (size_t i = 0; i < n; ++i) {
    out.append(lines_[i]);
    out.append("\r\n");
  }
  return out;
}

void Memo::SaveToFile(const std::string& path) const {
  // Written through the core's writer: every write, the sync and the close are checked, and the
  // file is replaced only when all of them succeeded. (QSaveFile::commit() reports success when
  // its last buffered flush failed, and a short write leaves it without a reason.)
  FileWriter file;
  // Turns a failed step into an exception that carries the path and the system's reason, so no
  // later step runs after a failure.
  auto check = [&](bool ok) {
    if (!ok) throw FileCreateError(path, std::strerror(file.error()));
  };
  check(file.Open(path));
  std::string batch;
  // The extra room lets the line that crosses the limit fit without growing the string. A longer
  // line just makes this batch larger.
  batch.reserve(kSaveBatch + 4096);
  const size_t n = Count();
  for (size_t i = 0; i < n; ++i) {
    batch.append(lines_[i]);
    batch.append("\r\n");
    if (batch.size() >= kSaveBatch) {
      check(file.Append(batch));
      batch.clear();
    }
  }
  // The remainder below one batch. For an empty memo this is an empty append, and the file is
  // still committed.
  check(file.Append(batch));
  check(file.Commit());
}

void Memo::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  // Input methods are switched off along with editing, and inputMethodQuery gives the matching
  // answer for Qt::ImEnabled.
  setAttribute(Qt::WA_InputMethodEnabled, !read_only);
  viewport()->update();
}

bool Memo::IsReadOnly() const {
  return read_only_;
}

// ---- Selection and editing commands ---------------------------------------------------------

void Memo::SetSelection(const MemoSelection& selection) {
  // Both ends are clamped, so positions kept from an older, longer text are accepted.
  selection_ = MemoSelection(lines_.Clamp(selection.anchor()), lines_.Clamp(selection.caret()));
  desired_x64_ = -1;
  // Ends the current typing run, so the next typed character starts an undo step of its own.
  undo_open_ = false;
  EnsureCaretVisible();
  RestartBlink();
  viewport()->update();
  ReportSelection();
}

std::string Memo::SelectedText() const {
  return lines_.Copy(selection_.start(), selection_.end(), "\r\n");
}

void Memo::SelectAll() {
  // The caret goes to the end of the text, but the view is not scrolled to it, so the user's place
  // is kept.
  selection_ = MemoSelection(TextPosition{}, lines_.End());
  desired_x64_ = -1;
  undo_open_ = false;
  viewport()->update();
  ReportSelection();
}

void Memo::Copy() const {
  if (selection_.IsEmpty()) return;
  Guarded([this] {
    // The clipboard gets "\n" breaks, the form Qt uses inside its strings, while SelectedText
    // gives callers "\r\n".
    QGuiApplication::clipboard()->setText(
        AnsiToQString(lines_.Copy(selection_.start(), selection_.end(), "\n")));
  });
}

void Memo::Cut() {
  if (read_only_ || selection_.IsEmpty()) return;
  Copy();
  DeleteSelection();
}

void Memo::Paste() {
  if (read_only_) return;
  Guarded([this] {
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard without text leaves the selection as it is; an Edit with empty text would delete
    // it.
    if (text.isEmpty()) return;
    Edit(QStringToAnsi(text), UndoStep::Kind::kOther);
  });
}

void Memo::DeleteSelection() {
  if (read_only_ || selection_.IsEmpty()) return;
  Guarded([this] { Edit({}, UndoStep::Kind::kOther); });
}

bool Memo::CanUndo() const {
  return undo_.kind != UndoStep::Kind::kNone;
}

// Undo is its own inverse. It swaps the recorded range with the text that was there before and
// records the swap as the new step. After typing "abc" over "x", one Undo brings back "x" and a
// second brings back "abc".
void Memo::Undo() {
  if (read_only_ || !CanUndo()) return;
  Guarded([this] {
    // Must be copied before ReplaceRange, which takes this text away.
    std::string now = lines_.Copy(undo_.start, undo_.end, "\n");
    const TextPosition start = undo_.start;
    const TextPosition end = ReplaceRange(start, undo_.end, undo_.removed);
    undo_ = UndoStep{UndoStep::Kind::kOther, start, end, std::move(now)};
    undo_open_ = false;
    // The restored text is left selected, which shows what the undo changed.
    selection_ = MemoSelection(start, end);
    desired_x64_ = -1;
    Changed();
    EnsureCaretVisible();
    RestartBlink();
  });
}

// Not wrapped in Guarded, unlike the commands from keys and menus, so an exception reaches the
// caller.
void Memo::InsertText(std::string_view text) {
  if (read_only_) return;
  Edit(text, UndoStep::Kind::kOther);
}

// The common path of all edits with an undo step: the selection is replaced by text, which may be
// empty to delete it. Callers check read_only_ first, as it is not tested here. The kind decides
// whether the edit may join the step before it.
void Memo::Edit(std::string_view text, UndoStep::Kind kind) {
  using Kind = UndoStep::Kind;
  const TextPosition from = selection_.start();
  const TextPosition to = selection_.end();
  // Copied while the text is still there. If the copy throws, nothing has been changed yet.
  std::string removed = lines_.Copy(from, to, "\n");
  const TextPosition end = ReplaceRange(from, to, text);
  try {
    bool joined = false;
    if (undo_open_ && undo_.kind == kind) {
      // Typing joins when nothing was selected and the caret stands where the last typing ended.
      // Typing "a" then "b" at column 0 first records columns 0 to 1, then moves the end to 2, so
      // one Undo removes both.
      if (kind == Kind::kTyping && from == to && from == undo_.end) {
        undo_.end = end;
        joined = true;
      } else if (kind == Kind::kBackspace && to == undo_.start && undo_.start == undo_.end) {
        // Backspace eats leftwards, so the newly removed text goes in front. In "abc", removing
        // "c" and then "b" gives "bc" with the start moved from column 2 to 1.
        undo_.removed.insert(0, removed);
        undo_.start = undo_.end = from;
        joined = true;
      } else if (kind == Kind::kDelete && from == undo_.start && undo_.start == undo_.end) {
        // Delete leaves the caret in place and takes text from its right, so the removed text is
        // added at the back.
        undo_.removed += removed;
        joined = true;
      }
    }
    if (!joined) undo_ = UndoStep{kind, from, end, std::move(removed)};
    // Only these three kinds can be continued. Paste, cut and deleting a selection stand alone.
    undo_open_ = kind == Kind::kTyping || kind == Kind::kBackspace || kind == Kind::kDelete;
  } catch (...) {
    undo_ = UndoStep();  // the edit stands; only its undo is lost
    undo_open_ = false;
  }
  selection_.MoveTo(end);
  desired_x64_ = -1;
  Changed();
  EnsureCaretVisible();
  RestartBlink();
}

// Replaces the range and keeps the widest line and the noted change range in step. Undo, selection
// and signals are left to the caller, which must call Changed afterwards.
TextPosition Memo::ReplaceRange(TextPosition from, TextPosition to, std::string_view text) {
  const bool removes = from != to;
  // Must run before the replacement, since it measures how far the range's end lies from the end
  // of the old text.
  NoteChange(from, to);
  const TextPosition end = lines_.Replace(from, to, text);
  // Removing text may shorten the widest line, and only a full measurement can lower the maximum.
  // In larger texts the maximum is kept, so the horizontal range may be wider than needed until
  // the next full measurement.
  if (removes && lines_.text_bytes() < kExactWidthBytes) {
    RecomputeMaxWidth();
  } else {
    NoteWidth(from.line, end.line);
    if (width_scan_ != std::string::npos) width_scan_ = 0;  // the lines have moved under the scan
  }
  return end;
}

QMenu* Memo::CreateStandardContextMenu() {
  // The menu is a child of the memo. The caller decides when it goes; contextMenuEvent has it
  // deleted on closing.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("MemoContextMenu"));
  const bool editable = !read_only_;
  const bool selected = !selection_.IsEmpty();
  auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
    QAction* action = menu->addAction(MenuText(text, key));
    action->setEnabled(enabled);
    // With the memo as the context object, Qt drops the connection if the memo is destroyed.
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  add("&Undo", QKeySequence::Undo, editable && CanUndo(), [this] { Undo(); });
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, editable && selected, [this] { Cut(); });
  add("&Copy", QKeySequence::Copy, selected, [this] { Copy(); });
  // Qt may return null when the clipboard offers no data, so the pointer is tested before
  // hasText().
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  add("&Paste", QKeySequence::Paste, editable && clip != nullptr && clip->hasText(),
      [this] { Paste(); });
  add("&Delete", QKeySequence::Delete, editable && selected, [this] { DeleteSelection(); });
  menu->addSeparator();
  // Disabled only when the text is a single empty line, as there is nothing to select then.
  add("Select &All", QKeySequence::SelectAll, lines_.size() > 1 || !lines_[0].empty(),
      [this] { SelectAll(); });
  if (save_handler_) {
    menu->addSeparator();
    // A copy: the handler may be replaced while it runs.
    connect(menu->addAction(QStringLiteral("Save As...")), &QAction::triggered, this,
            [handler = save_handler_] { handler(); });
  }
  bool separated = false;
  for (const QPointer<QAction>& action : context_actions_) {
    // The pointer turns null by itself when an action's owner deletes it. The separator waits for
    // the first live action, so none is left hanging at the end.
    if (action.isNull()) continue;
    if (!separated) menu->addSeparator();
    separated = true;
    menu->addAction(action.data());
  }
  return menu;
}

void Memo::AddContextMenuAction(QAction* action) {
  // Held through a QPointer and not owned, so the caller may delete the action at any time.
  context_actions_.emplace_back(action);
}

void Memo::SetFileDropHandler(std::function<void(const std::string& path)> handler) {
  drop_handler_ = std::move(handler);
  // An empty handler turns drops off again. The viewport is set as well, because it covers the
  // text area and receives the drags there.
  setAcceptDrops(static_cast<bool>(drop_handler_));
  viewport()->setAcceptDrops(static_cast<bool>(drop_handler_));
}

// Gives the path only for a drop of exactly one local regular file. Several files, a folder or a
// remote URL give an empty string, which the drag handlers take as a refusal.
std::string Memo::DroppedFile(const QMimeData* data) const {
  if (!drop_handler_ || data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls[0].isLocalFile()) return {};
  const QString path = urls[0].toLocalFile();
  if (!QFileInfo(path).isFile()) return {};
  // The path is turned into the byte form used for file names, as the handler takes a std::string.
  return QFile::encodeName(path).toStdString();
}

// ---- Geometry -------------------------------------------------------------------------------

int64_t Memo::Width64(std::string_view bytes) const {
  // Four separate sums let the processor add without waiting on the previous result. The total is
  // the same as with one sum, in 1/64 pixel.
  int64_t a = 0, b = 0, c = 0, d = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  for (; i + 4 <= bytes.size(); i += 4) {
    a += advance64_[p[i]];
    b += advance64_[p[i + 1]];
    c += advance64_[p[i + 2]];
    d += advance64_[p[i + 3]];
  }
  // The last one to three bytes that do not fill a group of four.
  for (; i < bytes.size(); ++i)
    a += advance64_[p[i]];
  return a + b + c + d;
}

int64_t Memo::ColumnX64(size_t line, size_t column) const {
  const std::string_view text = lines_[line];
  // A column beyond the end of the line gives the line's full width.
  return Width64(text.substr(0, std::min(column, text.size())));
}

// Finds the caret column nearest to a horizontal position measured from the start of the text, in
// 1/64 pixel. Positions left of the text give 0, those beyond it the line's length.
size_t Memo::ColumnAt(size_t line, int64_t x64) const {
  const std::string_view text = lines_[line];
  int64_t x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int32_t w = advance64_[static_cast<unsigned char>(text[i])];
    // The middle of a character decides. With characters of 640 units, a position of 300 is below
    // 320 and gives column 0, while 400 gives column 1.
    if (x + w / 2 > x64) return i;
    x += w;
  }
  return text.size();
}

int Memo::VisibleLineCount() const {
  // Counts whole lines only: a height of 100 with lines of 16 gives 99 / 16 = 6. It is at least 1,
  // so paging moves even in a tiny view.
  return std::max(1, (viewport()->height() - kTopMargin) / line_height_);
}

int Memo::TextLeft() const {
  return kLeftMargin - horizontalScrollBar()->value();
}

size_t Memo::FirstVisibleLine() const {
  // The vertical bar counts lines, not pixels, so its value is the index of the top line.
  return static_cast<size_t>(std::max(0, verticalScrollBar()->value()));
}

QRect Memo::CaretRect(TextPosition p) const {
  p = lines_.Clamp(p);
  // Signed on purpose, since a line above the view has a negative row.
  const int64_t row = static_cast<int64_t>(p.line) - static_cast<int64_t>(FirstVisibleLine());
  // Adding 32 before the division rounds to the nearest pixel.
  const int x = TextLeft() + static_cast<int>((ColumnX64(p.line, p.column) + 32) / 64);
  const int64_t y = kTopMargin + row * line_height_;
  // A caret far outside the view would overflow an int, for example millions of rows away. Half
  // the int range leaves room for QRect to add the height.
  const int clamped_y = static_cast<int>(std::clamp<int64_t>(y, INT_MIN / 2, INT_MAX / 2));
  return QRect(x, clamped_y, kCaretWidth, line_height_);
}

TextPosition Memo::PositionAt(QPoint point) const {
  const int y = point.y() - kTopMargin;
  // Rows above the view are rounded away from zero. With lines of 16 pixels, y = -1 gives row -1,
  // where plain division would give 0, so a drag just above the view reaches the previous line.
  const int row = y >= 0 ? y / line_height_ : -((-y + line_height_ - 1) / line_height_);
  const int64_t line = static_cast<int64_t>(FirstVisibleLine()) + row;
  // Points above the first or below the last line fall on that line.
  const size_t clamped =
      static_cast<size_t>(std::clamp<int64_t>(line, 0, static_cast<int64_t>(lines_.size()) - 1));
  const int64_t x64 = int64_t{point.x() - TextLeft()} * 64;
  return TextPosition{clamped, ColumnAt(clamped, x64)};
}

void Memo::UpdateMetrics() {
  draw_font_ = font();
  // Without shaping and kerning a character's width does not depend on its neighbours, which is
  // what allows a line's width to be the sum of its table entries.
  draw_font_.setStyleStrategy(
      static_cast<QFont::StyleStrategy>(draw_font_.styleStrategy() | QFont::PreferNoShaping));
  draw_font_.setKerning(false);
  const QFontMetricsF metrics(draw_font_);
  for (int b = 0; b < 256; ++b) {
    // The width of what is drawn, in 1/64 pixel: an advance of 7.5 pixels is stored as 480.
    // Control bytes get the width of their picture.
    advance64_[static_cast<size_t>(b)] = static_cast<int32_t>(
        qRound(metrics.horizontalAdvance(DisplayChar(static_cast<unsigned char>(b))) * 64));
  }
  // Set after the loop, as it replaces the width measured for the tab's control picture and needs
  // the blank's.
  advance64_['\t'] = advance64_[' '] * kTabSpaces;
  const QFontMetrics whole(draw_font_);
  // At least 1, because rows are found by dividing by it.
  line_height_ = std::max(1, whole.lineSpacing());
  ascent_ = whole.ascent();
}

void Memo::RecomputeMaxWidth() {
  // Every line is measured below, so a scan under way has nothing left to find.
  width_scan_ = std::string::npos;
  width_timer_.stop();
  int64_t widest = 0;
  for (size_t i = 0; i < lines_.size(); ++i)
    widest = std::max(widest, Width64(lines_[i]));
  max_width64_ = widest;
}

// Can only raise the maximum, never lower it. The last line is included, and a range past the end
// of the list stops at its end.
void Memo::NoteWidth(size_t first_line, size_t last_line) {
  for (size_t i = first_line; i <= last_line && i < lines_.size(); ++i) {
    max_width64_ = std::max(max_width64_, Width64(lines_[i]));
  }
}

void Memo::UpdateScrollBars() {
  if (update_depth_ > 0) return;
  const int page = VisibleLineCount();
  const size_t n = lines_.size();
  QScrollBar* v = verticalScrollBar();
  // The last position leaves a full final page: 100 lines with 30 to a page scroll up to 70. Fewer
  // lines than a page give 0.
  const size_t vmax = n > static_cast<size_t>(page) ? n - static_cast<size_t>(page) : 0;
  v->setRange(0, static_cast<int>(std::min<size_t>(vmax, INT_MAX)));
  v->setPageStep(page);
  v->setSingleStep(1);
  QScrollBar* h = horizontalScrollBar();
  // The text width is rounded up to whole pixels, so 641 units count as 11 pixels. Both margins
  // and the caret are added, so that the caret still fits behind the longest line.
  const int64_t content = (max_width64_ + 63) / 64 + 2 * kLeftMargin + kCaretWidth;
  const int width = viewport()->width();
  h->setRange(0, static_cast<int>(std::clamp<int64_t>(content - width, 0, INT_MAX)));
  h->setPageStep(std::max(1, width));
  h->setSingleStep(std::max(1, advance64_['x'] * 2 / 64));
}

void Memo::EnsureCaretVisible() {
  if (update_depth_ > 0) {
    // The bars are out of date during an update, so EndUpdate does the scrolling once they are
    // set.
    reveal_caret_pending_ = true;
    return;
  }
  const TextPosition c = selection_.caret();
  QScrollBar* v = verticalScrollBar();
  const size_t page = static_cast<size_t>(VisibleLineCount());
  const size_t top = FirstVisibleLine();
  if (c.line < top) {
    v->setValue(static_cast<int>(c.line));
  } else if (c.line >= top + page) {
    v->setValue(static_cast<int>(std::min<size_t>(c.line - page + 1, INT_MAX)));
  }
  QScrollBar* h = horizontalScrollBar();
  // The caret's place within the scrolled content, with the left margin included, so that it can
  // be compared with the bar's value.
  const int64_t x = (ColumnX64(c.line, c.column) + 32) / 64 + kLeftMargin;
  const int width = viewport()->width();
  const int64_t shown = h->value();
  if (x < shown + kLeftMargin) {
    // Goes a quarter of the view further than needed, so that the next few steps in the same
    // direction do not scroll again. The right side below does the same.
    h->setValue(static_cast<int>(std::max<int64_t>(0, x - kLeftMargin - width / 4)));
  } else if (x + kCaretWidth > shown + width) {
    h->setValue(static_cast<int>(std::min<int64_t>(x + kCaretWidth - width + width / 4, INT_MAX)));
  }
}

// Every change of the text ends here. During an update it only sets a flag, so many changes lead
// to one refresh and one signal.
void Memo::Changed() {
  if (!change_noted_) NoteChange({}, lines_.End());  // a change without a range replaced all
  // Cleared so that the next change has to note its own range, or else counts as a replacement of
  // everything.
  change_noted_ = false;
  if (update_depth_ > 0) {
    changed_in_update_ = true;
    return;
  }
  UpdateScrollBars();
  viewport()->update();
  EmitChanged();
}

void Memo::NoteChange(TextPosition from, TextPosition to) {
  const size_t back_lines = lines_.size() - 1 - to.line;
  const size_t back_columns = lines_[to.line].size() - to.column;
  if (!change_pending_ || from < change_from_) change_from_ = from;
  // The smaller distance from the end is the later position, so this keeps the furthest end seen.
  if (!change_pending_ || back_lines < change_back_lines_ ||
      (back_lines == change_back_lines_ && back_columns < change_back_columns_)) {
    change_back_lines_ = back_lines;
    change_back_columns_ = back_columns;
  }
  change_pending_ = true;
  change_noted_ = true;
}

void Memo::EmitChanged() {
  if (change_pending_) {
    // Cleared before the signal, so a slot that edits the text starts a new range and does not
    // lose it.
    change_pending_ = false;
    // The text may have become shorter than the noted distance; the cut to the first line and,
    // below, to column 0 keeps the range inside it.
    const size_t line = lines_.size() - 1 - std::min(change_back_lines_, lines_.size() - 1);
    const size_t length = lines_[line].size();
    const TextPosition to{line, length - std::min(change_back_columns_, length)};
    // Later edits may have removed the noted start, so it is clamped and kept from passing the
    // end.
    const TextPosition from = std::min(lines_.Clamp(change_from_), to);
    emit textReplaced(from, to);
  }
  emit changed();
  // Comes last, so listeners have heard of the new text before they are given a selection in it.
  ReportSelection();
}

void Memo::ReportSelection() {
  // Compares with the selection last announced, so callers may call this freely and a signal goes
  // out only for a real difference.
  if (update_depth_ > 0 || selection_ == reported_selection_) return;
  reported_selection_ = selection_;
  emit selectionChanged();
}

// Puts caret, undo and scrolling back to the start for a new text. It sends no signal; callers
// follow it with Changed.
void Memo::ResetView() {
  NoteChange({}, lines_.End());  // the whole text is new
  selection_ = MemoSelection();
  undo_ = UndoStep();
  undo_open_ = false;
  // A negative value means that no horizontal position is remembered for vertical moves.
  desired_x64_ = -1;
  reveal_caret_pending_ = false;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

void Memo::RestartBlink() {
  // The caret is shown in full right after a move or an edit, not in a dark phase of its blinking.
  caret_shown_ = true;
  const int flash = QApplication::cursorFlashTime();
  // A flash time of zero or below means the platform wants a steady caret. The time covers one on
  // and one off phase, hence the half below.
  if (hasFocus() && flash > 0) {
    blink_timer_.start(flash / 2, this);
  } else {
    blink_timer_.stop();
  }
  viewport()->update();
}

// ---- Caret movement -------------------------------------------------------------------------

void Memo::MoveCaret(TextPosition p, bool extend, bool keep_desired_x) {
  // Clamped first, so callers may pass positions that lie outside the text.
  p = lines_.Clamp(p);
  if (extend) {
    selection_.ExtendTo(p);
  } else {
    selection_.MoveTo(p);
  }
  // Only vertical moves keep the remembered position; any other move makes the next one start from
  // the caret's own place.
  if (!keep_desired_x) desired_x64_ = -1;
  undo_open_ = false;
  EnsureCaretVisible();
  RestartBlink();
  ReportSelection();
}

// The line break counts as one step. At the very end p itself comes back, which HandleKey uses to
// see that there is nothing to delete.
TextPosition Memo::NextChar(TextPosition p) const {
  if (p.column < lines_[p.line].size()) return {p.line, p.column + 1};
  if (p.line + 1 < lines_.size()) return {p.line + 1, 0};
  return p;
}

// The mirror image: from column 0 it goes to the end of the line above, and at the very start it
// returns p.
TextPosition Memo::PreviousChar(TextPosition p) const {
  if (p.column > 0) return {p.line, p.column - 1};
  if (p.line > 0) return {p.line - 1, lines_[p.line - 1].size()};
  return p;
}

// Skips the run under the caret and then the blanks after it, landing on the next word. In "foo
// bar" column 0 leads to 3 and then to 5. At the end of a line it goes on to the next line.
TextPosition Memo::WordEnd(TextPosition p) const {
  const std::string_view text = lines_[p.line];
  if (p.column >= text.size()) return NextChar(p);
  size_t i = p.column;
  const CharClass cls = ClassOf(text[i]);
  while (i < text.size() && ClassOf(text[i]) == cls)
    ++i;
  while (i < text.size() && ClassOf(text[i]) == CharClass::kBlank)
    ++i;
  return {p.line, i};
}

// Skips blanks to the left and then the run before them, so in "foo  bar" column 5 leads to 3 and
// then to 0. From column 0 it goes to the end of the line above.
TextPosition Memo::WordStart(TextPosition p) const {
  if (p.column == 0) return PreviousChar(p);
  const std::string_view text = lines_[p.line];
  size_t i = std::min(p.column, text.size());
  while (i > 0 && ClassOf(text[i - 1]) == CharClass::kBlank)
    --i;
  // Only blanks lay before the caret, so there is no run to skip.
  if (i == 0) return {p.line, 0};
  const CharClass cls = ClassOf(text[i - 1]);
  while (i > 0 && ClassOf(text[i - 1]) == cls)
    --i;
  return {p.line, i};
}

// ---- Events ---------------------------------------------------------------------------------

bool Memo::IsEditKey(QKeyEvent* event) const {
  static const QKeySequence::StandardKey kKeys[] = {
      QKeySequence::SelectAll,
      QKeySequence::Copy,
      QKeySequence::Cut,
      QKeySequence::Paste,
      QKeySequence::Undo,
      QKeySequence::Delete,
      QKeySequence::DeleteStartOfWord,
      QKeySequence::DeleteEndOfWord,
      QKeySequence::MoveToNextChar,
      QKeySequence::MoveToPreviousChar,
      QKeySequence::MoveToNextWord,
      QKeySequence::MoveToPreviousWord,
      QKeySequence::MoveToNextLine,
      QKeySequence::MoveToPreviousLine,
      QKeySequence::MoveToNextPage,
      QKeySequence::MoveToPreviousPage,
      QKeySequence::MoveToStartOfLine,
      QKeySequence::MoveToEndOfLine,
      QKeySequence::MoveToStartOfDocument,
      QKeySequence::MoveToEndOfDocument,
      QKeySequence::SelectNextChar,
      QKeySequence::SelectPreviousChar,
      QKeySequence::SelectNextWord,
      QKeySequence::SelectPreviousWord,
      QKeySequence::SelectNextLine,
      QKeySequence::SelectPreviousLine,
      QKeySequence::SelectNextPage,
      QKeySequence::SelectPreviousPage,
      QKeySequence::SelectStartOfLine,
      QKeySequence::SelectEndOfLine,
      QKeySequence::SelectStartOfDocument,
      QKeySequence::SelectEndOfDocument,
  };
  for (const QKeySequence::StandardKey key : kKeys) {
    if (event->matches(key)) return true;
  }
  if (IsLineBreakKey(event)) return true;
  // These keys are claimed with whatever modifiers are held, even if no standard sequence matches
  // them.
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      break;
  }
  return IsTypedText(event);
}

// Returns true when the key was used up, even if it had no effect, and false to let the parent
// widget see it. Caret moves are looked up first, then the commands, deletion, line breaks and
// finally typed text.
bool Memo::HandleKey(QKeyEvent* event) {
  using Key = QKeySequence;
  enum class Target {
    kNextChar,
    kPreviousChar,
    kNextWord,
    kPreviousWord,
    kNextLine,
    kPreviousLine,
    kNextPage,
    kPreviousPage,
    kLineStart,
    kLineEnd,
    kDocumentStart,
    kDocumentEnd
  };
  struct Move {
    Key::StandardKey move;
    Key::StandardKey select;
    Target target;
  };
  static const Move kMoves[] = {
      {Key::MoveToNextChar, Key::SelectNextChar, Target::kNextChar},
      {Key::MoveToPreviousChar, Key::SelectPreviousChar, Target::kPreviousChar},
      {Key::MoveToNextWord, Key::SelectNextWord, Target::kNextWord},
      {Key::MoveToPreviousWord, Key::SelectPreviousWord, Target::kPreviousWord},
      {Key::MoveToNextLine, Key::SelectNextLine, Target::kNextLine},
      {Key::MoveToPreviousLine, Key::SelectPreviousLine, Target::kPreviousLine},
      {Key::MoveToNextPage, Key::SelectNextPage, Target::kNextPage},
      {Key::MoveToPreviousPage, Key::SelectPreviousPage, Target::kPreviousPage},
      {Key::MoveToStartOfLine, Key::SelectStartOfLine, Target::kLineStart},
      {Key::MoveToEndOfLine, Key::SelectEndOfLine, Target::kLineEnd},
      {Key::MoveToStartOfBlock, Key::SelectStartOfBlock, Target::kLineStart},
      {Key::MoveToEndOfBlock, Key::SelectEndOfBlock, Target::kLineEnd},
      {Key::MoveToStartOfDocument, Key::SelectStartOfDocument, Target::kDocumentStart},
      {Key::MoveToEndOfDocument, Key::SelectEndOfDocument, Target::kDocumentEnd},
  };
  for (const Move& m : kMoves) {
    // The selecting form sets extend, which leaves the anchor in place; the plain form collapses
    // the selection.
    const bool extend = event->matches(m.select);
    if (!extend && !event->matches(m.move)) continue;
    const TextPosition c = selection_.caret();
    const size_t page = static_cast<size_t>(VisibleLineCount());
    auto vertical = [&](size_t line) {
      // Remembers the x position at the first of several vertical moves. Going down from a long
      // line through a short one and on to another long one thus returns to the old x.
      if (desired_x64_ < 0) desired_x64_ = ColumnX64(c.line, c.column);
      MoveCaret({line, ColumnAt(line, desired_x64_)}, extend, true);
    };
    switch (m.target) {
      case Target::kNextChar:
        // Without Shift, a selection is first collapsed to its edge in the direction of the move,
        // with no further step.
        MoveCaret(!extend && !selection_.IsEmpty() ? selection_.end() : NextChar(c), extend);
        break;
      case Target::kPreviousChar:
        MoveCaret(!extend && !selection_.IsEmpty() ? selection_.start() : PreviousChar(c), extend);
        break;
      case Target::kNextWord:
        MoveCaret(WordEnd(c), extend);
        break;
      case Target::kPreviousWord:
        MoveCaret(WordStart(c), extend);
        break;
      case Target::kNextLine:
        vertical(std::min(c.line + 1, lines_.size() - 1));
        break;
      case Target::kPreviousLine:
        vertical(c.line > 0 ? c.line - 1 : 0);
        break;
      case Target::kNextPage:
        // View and caret move by the same number of lines, so away from the ends of the text the
        // caret keeps its row on the screen.
        verticalScrollBar()->setValue(
            static_cast<int>(std::min<size_t>(FirstVisibleLine() + page, INT_MAX)));
        vertical(std::min(c.line + page, lines_.size() - 1));
        break;
      case Target::kPreviousPage:
        verticalScrollBar()->setValue(
            static_cast<int>(FirstVisibleLine() > page ? FirstVisibleLine() - page : 0));
        vertical(c.line > page ? c.line - page : 0);
        break;
      case Target::kLineStart:
        MoveCaret({c.line, 0}, extend);
        break;
      case Target::kLineEnd:
        MoveCaret({c.line, lines_[c.line].size()}, extend);
        break;
      case Target::kDocumentStart:
        MoveCaret({}, extend);
        break;
      case Target::kDocumentEnd:
        MoveCaret(lines_.End(), extend);
        break;
    }
    return true;
  }

  if (event->matches(Key::SelectAll)) {
    SelectAll();
    return true;
  }
  if (event->matches(Key::Copy)) {
    Copy();
    return true;
  }
  if (event->matches(Key::Cut)) {
    Cut();
    return true;
  }
  if (event->matches(Key::Paste)) {
    Paste();
    return true;
  }
  if (event->matches(Key::Undo)) {
    Undo();
    return true;
  }
  const bool word_left = event->matches(Key::DeleteStartOfWord);
  const bool word_right = event->matches(Key::DeleteEndOfWord);
  // The word forms are excluded, so one key press sets just one of the four flags.
  const bool backspace = event->key() == Qt::Key_Backspace && !word_left;
  const bool forward =
      !word_right && (event->matches(Key::Delete) ||
                      (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier));
  if (word_left || word_right || backspace || forward) {
    // Swallowed even though nothing is deleted, so the key does not go on to a parent.
    if (read_only_) return true;
    UndoStep::Kind kind = UndoStep::Kind::kOther;
    // With a selection the kind stays kOther, so deleting it never joins a run of single
    // deletions.
    if (selection_.IsEmpty()) {
      const TextPosition c = selection_.caret();
      const TextPosition other = word_left    ? WordStart(c)
                                 : word_right ? WordEnd(c)
                                 : backspace  ? PreviousChar(c)
                                              : NextChar(c);
      // The caret is at the start or end of the text and has nothing to delete in that direction.
      if (other == c) return true;
      // Edit acts on the selection, so the text to delete is selected first.
      selection_ = MemoSelection(c, other);
      if (backspace) kind = UndoStep::Kind::kBackspace;
      if (forward) kind = UndoStep::Kind::kDelete;
    }
    Edit({}, kind);
    return true;
  }
  if (IsLineBreakKey(event)) {
    // A line break is typing too and may share an undo step with the letters before it.
    if (!read_only_) Edit("\n", UndoStep::Kind::kTyping);
    return true;
  }
  // In a read-only memo typed keys are passed on rather than swallowed.
  if (!IsTypedText(event) || read_only_) return false;
  Edit(QStringToAnsi(event->text()), UndoStep::Kind::kTyping);
  return true;
}

bool Memo::event(QEvent* event) {
  // A scroll area's paintEvent serves the viewport, so the frame around it can only be drawn over
  // here, in event().
  if (event->type() == QEvent::Paint) {
    // The frame, then the focus frame over it while the memo has the keyboard focus.
    const bool result = QAbstractScrollArea::event(event);
    if (hasFocus() && frameWidth() > 0) {
      QPainter painter(this);
      painter.setPen(palette().color(QPalette::Highlight));
      // A one pixel pen draws the right and bottom edges one pixel beyond the given size, hence
      // the -1.
      painter.drawRect(frameRect().adjusted(0, 0, -1, -1));
    }
    return result;
  }
  // Accepting this event makes Qt deliver the key as a normal key press instead of triggering a
  // shortcut.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsEditKey(key)) {
      key->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void Memo::keyPressEvent(QKeyEvent* event) {
  // Stays false if the command throws, so the event is then ignored.
  bool handled = false;
  Guarded([&] { handled = HandleKey(event); });
  if (handled) {
    event->accept();
  } else {
    event->ignore();
  }
}

void Memo::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (!read_only_ && !commit.isEmpty()) {
    // Committed text is treated like typed keys and joins their undo step.
    Guarded([&] { Edit(QStringToAnsi(commit), UndoStep::Kind::kTyping); });
  }
  event->accept();
}

// The answer may need to allocate strings, so it is built under Guarded; after an exception the
// caller gets an invalid QVariant.
QVariant Memo::inputMethodQuery(Qt::InputMethodQuery query) const {
  QVariant answer;
  Guarded([&] { answer = InputMethodAnswer(query); });
  return answer;
}

QVariant Memo::InputMethodAnswer(Qt::InputMethodQuery query) const {
  const TextPosition c = selection_.caret();
  switch (query) {
    case Qt::ImEnabled:
      return !read_only_;
    case Qt::ImCursorRectangle:
      // CaretRect is in viewport coordinates, while Qt expects those of the memo.
      return CaretRect(c).translated(viewport()->pos());
    case Qt::ImFont:
      return font();
    case Qt::ImCursorPosition:
      return static_cast<int>(std::min<size_t>(c.column, INT_MAX));
    case Qt::ImAnchorPosition:
      // The surrounding text given out is the caret's line alone, so an anchor on another line has
      // no place in it. The caret's column is reported instead.
      return static_cast<int>(std::min<size_t>(
          selection_.anchor().line == c.line ? selection_.anchor().column : c.column, INT_MAX));
    case Qt::ImSurroundingText:
      return AnsiToQString(lines_[c.line]);
    case Qt::ImCurrentSelection:
      return selection_.start().line == selection_.end().line ? AnsiToQString(SelectedText())
                                                              : QString();
    case Qt::ImHints:
      return static_cast<int>(Qt::ImhMultiLine);
    default:
      return QAbstractScrollArea::inputMethodQuery(query);
  }
}

void Memo::paintEvent(QPaintEvent* event) {
  // The rectangle bounds what needs painting, and PaintLines leaves out lines and characters
  // beyond it.
  Guarded([&] { PaintLines(event->rect()); });
}

// Draws the lines that touch the area, each in up to three pieces: before, inside and after the
// selection. Positions stay in 1/64 pixel until they are handed to the painter, so rounding errors
// do not add up along a line.
void Memo::PaintLines(const QRect& area) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                     : isActiveWindow() ? QPalette::Active
                                                        : QPalette::Inactive;
  painter.fillRect(area, pal.brush(group, QPalette::Base));
  painter.setFont(draw_font_);

  const size_t top = FirstVisibleLine();
  const int first_row = std::max(0, (area.top() - kTopMargin) / line_height_);
  const int last_row = std::max(0, (area.bottom() - kTopMargin) / line_height_);
  const int64_t left64 = int64_t{TextLeft()} * 64;
  const int64_t clip_left64 = int64_t{area.left()} * 64;
  // QRect's right edge is its last pixel, so one is added to get the limit behind it.
  const int64_t clip_right64 = int64_t{area.right() + 1} * 64;
  const QColor text_color = pal.color(group, QPalette::Text);
  const QColor selected_color = pal.color(group, QPalette::HighlightedText);
  const QBrush highlight = pal.brush(group, QPalette::Highlight);

  for (int row = first_row; row <= last_row; ++row) {
    const size_t i = top + static_cast<size_t>(row);
    if (i >= lines_.size()) break;
    const int y = kTopMargin + row * line_height_;
    const std::string_view bytes = lines_[i];
    const LineSpan span = selection_.SpanOnLine(i, bytes.size());

    // Only the bytes that reach into the painted area are converted and drawn.
    size_t b = 0;
    int64_t x = left64;
    auto advance = [&](size_t k) { return advance64_[static_cast<unsigned char>(bytes[k])]; };
    // Skips bytes that end at or before the left edge, leaving x at the start of the first one
    // that shows.
    while (b < bytes.size() && x + advance(b) <= clip_left64)
      x += advance(b++);
    size_t e = b;
    int64_t x_end = x;
    // Takes bytes until one starts at or beyond the right edge. x_end then marks where the taken
    // text stops.
    while (e < bytes.size() && x_end < clip_right64)
      x_end += advance(e++);

    // Borders of the three pieces, held within the visible bytes. With bytes 0 to 10 showing and 3
    // to 7 selected, the cuts are 0, 3, 7 and 10, and the piece with k == 1 is the selected one.
    const size_t cuts[4] = {b, std::clamp(span.begin, b, e), std::clamp(span.end, b, e), e};
    int64_t piece_x = x;
    for (int k = 0; k < 3; ++k) {
      const size_t from = cuts[k];
      const size_t to = std::max(cuts[k], cuts[k + 1]);
      if (from >= to) continue;
      const std::string_view piece = bytes.substr(from, to - from);
      const int64_t width = Width64(piece);
      const bool selected = k == 1;
      if (selected) {
        painter.fillRect(QRectF(piece_x / 64.0, y, width / 64.0, line_height_), highlight);
      }
      painter.setPen(selected ? selected_color : text_color);
      // Runs between tabs are drawn one by one; a tab only moves the pen.
      int64_t run_x = piece_x;
      size_t run = 0;
      while (run < piece.size()) {
        // With no further tab the run reaches to the end of the piece.
        const size_t tab = std::min(piece.find('\t', run), piece.size());
        if (tab > run) {
          const std::string_view part = piece.substr(run, tab - run);
          painter.drawText(QPointF(run_x / 64.0, y + ascent_), DisplayString(part));
          run_x += Width64(part);
        }
        if (tab < piece.size()) run_x += advance64_['\t'];
        // Steps over the tab, or past the end of the piece, which ends the loop.
        run = tab + 1;
      }
      piece_x += width;
    }
    // A selected line break shows as a highlighted blank behind the text. It is drawn only if the
    // line was followed to its end, since otherwise x_end is not the end of the line.
    if (span.break_selected && e == bytes.size()) {
      painter.fillRect(QRectF(x_end / 64.0, y, std::max(1, advance64_[' '] / 64), line_height_),
                       highlight);
    }
  }

  // Painted last, so that neither text nor highlight covers it.
  if (hasFocus() && caret_shown_) {
    const QRect caret = CaretRect(selection_.caret());
    if (caret.intersects(area)) painter.fillRect(caret, text_color);
  }
}

void Memo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Both the page size and the horizontal range depend on the viewport's size.
  UpdateScrollBars();
}

void Memo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  switch (event->type()) {
    case QEvent::FontChange:
      // The order matters: the new advances are needed to measure the lines, and the new maximum
      // to set the bars.
      UpdateMetrics();
      RecomputeMaxWidth();
      UpdateScrollBars();
      viewport()->update();
      break;
    case QEvent::StyleChange:
      UpdateScrollBars();
      viewport()->update();
      break;
    case QEvent::PaletteChange:
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
      viewport()->update();
      break;
    default:
      break;
  }
}

void Memo::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    MoveCaret(PositionAt(point), (event->modifiers() & Qt::ShiftModifier) != 0);
    dragging_ = true;
    // Kept for timerEvent, which goes on selecting towards this point while the mouse rests
    // outside the view.
    drag_point_ = point;
  } else if (event->button() == Qt::MiddleButton && !read_only_ &&
             QGuiApplication::clipboard()->supportsSelection()) {
    // On platforms with a mouse selection, the middle button moves the caret to the click and
    // inserts that selection there.
    MoveCaret(PositionAt(point), false);
    Guarded([this] {
      const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
      if (!text.isEmpty()) Edit(QStringToAnsi(text), UndoStep::Kind::kOther);
    });
  }
  event->accept();
}

void Memo::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  drag_point_ = event->position().toPoint();
  MoveCaret(PositionAt(drag_point_), true);
  if (viewport()->rect().contains(drag_point_)) {
    drag_timer_.stop();
  } else if (!drag_timer_.isActive()) {
    // No move events come while the pointer is held still outside the view, so a timer keeps the
    // scrolling going.
    drag_timer_.start(kDragScrollMs, this);
  }
  event->accept();
}

void Memo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    drag_timer_.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A finished drag offers its text as the mouse selection where the platform has one; the
    // normal clipboard is not touched.
    if (!selection_.IsEmpty() && clipboard->supportsSelection()) {
      Guarded([&] { clipboard->setText(AnsiToQString(SelectedText()), QClipboard::Selection); });
    }
  }
  event->accept();
}

void Memo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const TextPosition p = PositionAt(event->position().toPoint());
  const std::string_view text = lines_[p.line];
  if (text.empty()) return;
  // A click behind the text counts as one on the last character. The text is not empty here, so
  // the subtraction cannot wrap.
  const size_t at = std::min(p.column, text.size() - 1);
  const CharClass cls = ClassOf(text[at]);
  // The run is widened both ways from the clicked character while the class stays the same, so
  // blanks and punctuation can be selected like words.
  size_t begin = at;
  size_t end = at + 1;
  while (begin > 0 && ClassOf(text[begin - 1]) == cls)
    --begin;
  while (end < text.size() && ClassOf(text[end]) == cls)
    ++end;
  selection_ = MemoSelection({p.line, begin}, {p.line, end});
  desired_x64_ = -1;
  undo_open_ = false;
  dragging_ = false;
  EnsureCaretVisible();
  RestartBlink();
  ReportSelection();
  event->accept();
}

void Memo::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] {
    QMenu* menu = CreateStandardContextMenu();
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  });
  event->accept();
}

void Memo::dragEnterEvent(QDragEnterEvent* event) {
  // Entering and moving follow the same rule, so the cursor shows at once whether the drop will be
  // taken.
  dragMoveEvent(event);
}

void Memo::dragMoveEvent(QDragMoveEvent* event) {
  bool wanted = false;
  Guarded([&] { wanted = !DroppedFile(event->mimeData()).empty(); });
  if (wanted) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void Memo::dropEvent(QDropEvent* event) {
  std::string path;
  Guarded([&] { path = DroppedFile(event->mimeData()); });
  if (path.empty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Called through a copy, so the handler may safely be replaced while it runs.
  const std::function<void(const std::string&)> handler = drop_handler_;
  Guarded([&] { handler(path); });
}

void Memo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
  update();
}

void Memo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // Without focus the caret is not painted, so blinking stops; a drag under way ends as well,
  // together with its scrolling.
  blink_timer_.stop();
  dragging_ = false;
  drag_timer_.stop();
  viewport()->update();
  update();
}

void Memo::timerEvent(QTimerEvent* event) {
  if (event->timerId() == blink_timer_.timerId()) {
    caret_shown_ = !caret_shown_;
    // Repaints only the caret, one pixel wider on both sides.
    viewport()->update(CaretRect(selection_.caret()).adjusted(-1, 0, 1, 0));
  } else if (event->timerId() == width_timer_.timerId()) {
    ScanWidths();
  } else if (event->timerId() == drag_timer_.timerId()) {
    const QRect r = viewport()->rect();
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // One line per tick vertically and one single step horizontally; both can happen in the same
    // tick when the pointer is beyond a corner.
    if (drag_point_.y() < r.top()) v->setValue(v->value() - 1);
    if (drag_point_.y() > r.bottom()) v->setValue(v->value() + 1);
    if (drag_point_.x() < r.left()) h->setValue(h->value() - h->singleStep());
    if (drag_point_.x() > r.right()) h->setValue(h->value() + h->singleStep());
    // Looked up after the scrolling, so the same point now lies over new text and the selection
    // grows with it.
    MoveCaret(PositionAt(drag_point_), true);
  } else {
    QAbstractScrollArea::timerEvent(event);
  }
}

void Memo::scrollContentsBy(int, int) {
  // The vertical bar moves in lines, so its change is not a pixel distance to shift by; the
  // viewport is simply painted anew.
  viewport()->update();
}

}  // namespace dravello
