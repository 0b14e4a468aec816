/*
 * Paints two bevelled frames by hand in the palette's light and dark colours, so they follow
 * palette changes. Both classes turn off QFrame's own frame and replace its painting entirely.
 */
#include "app/controls/frames.h"

#include <QPainter>
#include <QPalette>

namespace dravello {

Panel::Panel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::NoFrame);
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor light = pal.color(QPalette::Light);
  const QColor dark = pal.color(QPalette::Dark);
  QRect r = rect().adjusted(0, 0, -1, -1);
  // Outer bevel lowered: dark top-left, light bottom-right.
  p.setPen(dark);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(light);
  // Drawn after the dark pair, so the shared top-right and bottom-left corner pixels end up light;
  // in the inner bevel the same order leaves them dark.
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  // Inner bevel raised: light top-left, dark bottom-right.
  r.adjust(1, 1, -1, -1);
  p.setPen(light);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(dark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

TopLineBevel::TopLineBevel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::NoFrame);
}

void TopLineBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  // End points are inclusive: a width of 100 covers columns 0 to 99.
  p.drawLine(0, 0, width() - 1, 0);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 1, width() - 1, 1);
}

}  // namespace dravello
