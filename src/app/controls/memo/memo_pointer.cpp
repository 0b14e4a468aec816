// The memo and the pointer: clicks and drags that place the caret and select (scrolling while the
// pointer is outside the view), the middle button's paste, the context menu, and dropped files.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QUrl>

#include "app/controls/ansi_text.h"
#include "app/controls/file_name.h"
#include "app/controls/memo/memo.h"
#include "text/motion.h"

namespace dravello {
namespace {

// The interval of drag_timer_ in milliseconds, 20 ticks a second.
constexpr int kDragScrollMs = 50;

QString MenuText(const char* text, QKeySequence::StandardKey key) {
  const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
  QString label = QString::fromLatin1(text);
  // QMenu shows what follows a tab in the shortcut column. It is text alone and binds no key, so
  // the action does not compete with the memo's own handling of that key.
  if (!shortcut.isEmpty()) label += QLatin1Char('\t') + shortcut;
  return label;
}

}  // namespace

// ---- Mouse ----------------------------------------------------------------------------------

void Memo::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    // With Shift held a press extends the selection, just as a drag does in mouseMoveEvent.
    MoveCaret(PositionAt(point), (event->modifiers() & Qt::ShiftModifier) != 0);
    dragging_ = true;
    drag_point_ = point;
  } else if (event->button() == Qt::MiddleButton && !read_only_ &&
             QGuiApplication::clipboard()->supportsSelection()) {
    // The caret goes to the click first and drops the old selection, so the paste lands under the
    // pointer instead of replacing selected text. This branch needs a platform with a separate
    // selection clipboard, such as X11.
    MoveCaret(PositionAt(point), false);
    Guarded([this] {
      const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
      if (!text.isEmpty()) Edit(QStringToAnsi(text), EditKind::kOther);
    });
  }
  event->accept();
}

void Memo::mouseMoveEvent(QMouseEvent* event) {
  // Moves count only for a drag begun by a press here and with the left button still down.
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  drag_point_ = event->position().toPoint();
  MoveCaret(PositionAt(drag_point_), true);
  // The timer runs while the pointer is outside the view. It is not started again when active,
  // since a restart at each move would put off the next tick for as long as the pointer keeps
  // moving.
  if (viewport()->rect().contains(drag_point_)) {
    drag_timer_.stop();
  } else if (!drag_timer_.isActive()) {
    drag_timer_.start(kDragScrollMs, this);
  }
  event->accept();
}

// One scroll step towards drag_point_, the last place the pointer was seen, so that scrolling goes
// on while the pointer rests outside. Both axes may move in one step, and the scroll bars stop at
// their own ends.
void Memo::AutoScroll() {
  const QRect r = viewport()->rect();
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  if (drag_point_.y() < r.top()) v->setValue(v->value() - 1);
  if (drag_point_.y() > r.bottom()) v->setValue(v->value() + 1);
  if (drag_point_.x() < r.left()) h->setValue(h->value() - h->singleStep());
  if (drag_point_.x() > r.right()) h->setValue(h->value() + h->singleStep());
  // Must follow the scrolling: the same point now lies over other text, and the selection has to
  // reach it.
  MoveCaret(PositionAt(drag_point_), true);
}

void Memo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    drag_timer_.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    // An empty selection leaves the selection clipboard as it was, so a plain click does not wipe
    // what another program put there.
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
  // An empty line has no word to select, so the selection stays as it is.
  if (document_.Line(p.line).empty()) return;
  SelectWordAt(p);
  event->accept();
}

void Memo::SelectWordAt(TextPosition p) {
  // The selection is set directly and not through MoveCaret, so the steps that go with a caret
  // move follow here: the undo run is closed, the caret is brought into view, and the change is
  // reported last.
  selection_ = WordAt(document_.lines(), p);
  desired_x64_ = -1;
  document_.CloseUndoRun();
  // Ends the drag, so that moves before the button comes up do not reshape the selected word.
  dragging_ = false;
  EnsureCaretVisible();
  RestartBlink();
  ReportSelection();
}

// ---- Context menu ---------------------------------------------------------------------------

QMenu* Memo::CreateStandardContextMenu() {
  // The menu is a child of the memo and goes with it at the latest; contextMenuEvent has it
  // deleted on closing. Whether an entry is enabled is settled now, once, and does not follow
  // later changes.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("MemoContextMenu"));
  const bool editable = !read_only_;
  const bool selected = !selection_.IsEmpty();
  auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
    QAction* action = menu->addAction(MenuText(text, key));
    action->setEnabled(enabled);
    // With the memo as context the connection ends when the memo is destroyed.
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  add("&Undo", QKeySequence::Undo, editable && CanUndo(), [this] { Undo(); });
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, editable && selected, [this] { Cut(); });
  add("&Copy", QKeySequence::Copy, selected, [this] { Copy(); });
  const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
  // mimeData() can be null, so it is tested before it is asked for text.
  add("&Paste", QKeySequence::Paste, editable && clip != nullptr && clip->hasText(),
      [this] { Paste(); });
  add("&Delete", QKeySequence::Delete, editable && selected, [this] { DeleteSelection(); });
  menu->addSeparator();
  const LineBuffer& lines = document_.lines();
  // Greyed when the text is one empty line.
  add("Select &All", QKeySequence::SelectAll, lines.size() > 1 || !lines[0].empty(),
      [this] { SelectAll(); });
  if (save_handler_) {
    menu->addSeparator();
    // A copy: the handler may be replaced while it runs.
    connect(menu->addAction(QStringLiteral("Save As...")), &QAction::triggered, this,
            [handler = save_handler_] { handler(); });
  }
  added_actions_.removeAll(nullptr);  // the actions deleted since
  if (!added_actions_.isEmpty()) {
    menu->addSeparator();
    // QMenu::addAction takes no ownership of an existing action, so these outlive the menu and can
    // be put into the next one.
    for (QAction* action : std::as_const(added_actions_))
      menu->addAction(action);
  }
  return menu;
}

void Memo::AddContextMenuAction(QAction* action) {
  // Null and repeated actions are passed over, so an action appears once in the menu.
  if (action != nullptr && !added_actions_.contains(action)) added_actions_.append(action);
}

void Memo::contextMenuEvent(QContextMenuEvent* event) {
  Guarded([&] {
    QMenu* menu = CreateStandardContextMenu();
    // popup() returns at once while the menu is still open, so the menu has to delete itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  });
  event->accept();
}

// ---- Dropped files --------------------------------------------------------------------------

void Memo::SetFileDropHandler(std::function<void(const std::string& path)> handler) {
  drop_handler_ = std::move(handler);
  // An empty handler turns dropping off again. The viewport is set as well, because it covers the
  // text area where files are dropped.
  setAcceptDrops(static_cast<bool>(drop_handler_));
  viewport()->setAcceptDrops(static_cast<bool>(drop_handler_));
}

std::string Memo::DroppedFile(const QMimeData* data) const {
  if (!drop_handler_ || data == nullptr || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls[0].isLocalFile()) return {};
  const QString path = urls[0].toLocalFile();
  if (!QFileInfo(path).isFile()) return {};
  return FileSystemName(path);
}

void Memo::dragEnterEvent(QDragEnterEvent* event) {
  // Entering is judged by the same test as moving.
  dragMoveEvent(event);
}

void Memo::dragMoveEvent(QDragMoveEvent* event) {
  // Starts as false, so a check that does not finish refuses the drag.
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
  // A copy, since the handler may call SetFileDropHandler and so replace the function that is
  // running. It is not empty here, as DroppedFile gives no path without a handler.
  const std::function<void(const std::string&)> handler = drop_handler_;
  Guarded([&] { handler(path); });
}

}  // namespace dravello
