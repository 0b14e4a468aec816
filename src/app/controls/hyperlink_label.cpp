#include "app/controls/hyperlink_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>
#include <utility>

namespace dravello {
namespace {

void OpenWithDesktop(const QString& url) {
  QDesktopServices::openUrl(QUrl(url));
}

// The label as a link: its caption is its name unless it was given another; Press opens it.
class LinkAccessible : public QAccessibleWidget {
 public:
  explicit LinkAccessible(THyperLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction()) {
      Label()->Open();
    } else {
      QAccessibleWidget::doAction(name);
    }
  }

 private:
  THyperLabel* Label() const { return static_cast<THyperLabel*>(widget()); }
};

QAccessibleInterface* LinkFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(THyperLabel::staticMetaObject.className())) return nullptr;
  auto* label = qobject_cast<THyperLabel*>(object);
  return label ? new LinkAccessible(label) : nullptr;
}

}  // namespace

THyperLabel::THyperLabel(QWidget* parent) : QLabel(parent), opener_(OpenWithDesktop) {
  SetHyperColour(QColor(0, 0, 255));
  SetFontColour(QColor(0, 0, 128));
  SetURL(QString());
  QFont f = font();
  f.setBold(false);
  f.setItalic(false);
  f.setStrikeOut(false);
  f.setOverline(false);
  f.setUnderline(true);
  setFont(f);
  SetPressedColour(QColor(255, 0, 0));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  static const bool accessible_installed = [] {
    QAccessible::installFactory(LinkFactory);
    return true;
  }();
  (void)accessible_installed;
}

void THyperLabel::Open() {
  if (url_.isEmpty()) return;
  // Opening failures are never reported by the label, and nothing may escape into Qt.
  try {
    opener_(url_);
  } catch (...) {
  }
}

QColor THyperLabel::FontColour() const {
  return palette().color(QPalette::WindowText);
}

void THyperLabel::SetFontColour(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, c);  // every colour group, so a disabled label keeps it too
  setPalette(p);
}

void THyperLabel::SetOpener(Opener opener) {
  opener_ = opener ? std::move(opener) : Opener(OpenWithDesktop);
}

void THyperLabel::PointerEntered() {
  saved_colour_ = FontColour();
  SetFontColour(pressed_ ? pressed_colour_ : hyper_colour_);
  mouse_over_ = true;
}

void THyperLabel::PointerLeft() {
  SetFontColour(saved_colour_);
  mouse_over_ = false;
}

void THyperLabel::TrackPointer(const QPointF& pos) {
  const bool inside = rect().contains(pos.toPoint());
  if (inside && !mouse_over_) {
    PointerEntered();
  } else if (!inside && mouse_over_) {
    PointerLeft();
  }
}

void THyperLabel::enterEvent(QEnterEvent* event) {
  // Qt's own enter after a crossing the label already followed during a press is not repeated.
  if (!mouse_over_) PointerEntered();
  QLabel::enterEvent(event);
}

void THyperLabel::leaveEvent(QEvent* event) {
  if (mouse_over_) PointerLeft();
  QLabel::leaveEvent(event);
}

void THyperLabel::mousePressEvent(QMouseEvent* event) {
  TrackPointer(event->position());  // a press without a prior enter (touch) still counts as over
  SetFontColour(pressed_colour_);
  pressed_ = true;
  QLabel::mousePressEvent(event);
  event->accept();  // the press is the label's: it keeps the pointer grab until the release
}

void THyperLabel::mouseMoveEvent(QMouseEvent* event) {
  QLabel::mouseMoveEvent(event);
  if (event->buttons() != Qt::NoButton) {
    TrackPointer(event->position());
    event->accept();  // moves of the label's own press stay with it
  }
}

void THyperLabel::mouseReleaseEvent(QMouseEvent* event) {
  TrackPointer(event->position());
  SetFontColour(mouse_over_ ? hyper_colour_ : saved_colour_);
  pressed_ = false;
  if (mouse_over_) Open();
  QLabel::mouseReleaseEvent(event);
  event->accept();
}

void THyperLabel::keyPressEvent(QKeyEvent* event) {
  const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                     event->key() == Qt::Key_Space;
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if (opens && mods == Qt::NoModifier) {
    Open();
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

void THyperLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.backgroundColor = palette().color(QPalette::Window);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

}  // namespace dravello
