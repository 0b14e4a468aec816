/*
 * Builds text labels and keeps a counter's accessible name in step with its caption: LabelCounter
 * links the two, and each later SetCounter rewrites the number and then the name, finding the
 * caption again through its buddy link.
 */
#include "app/controls/labels.h"

#include <QLabel>
#include <QWidget>

namespace dravello {
namespace {

// The label whose buddy counter is: a sibling, as Qt's accessibility looks for it.
const QLabel* CaptionOf(const QLabel* counter) {
  const QWidget* parent = counter->parentWidget();
  if (parent == nullptr) return nullptr;
  // Only direct children of the same parent are searched, so a caption inside another container is
  // not found and the counter's accessible name is left alone.
  for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->buddy() == counter) return label;
  }
  return nullptr;
}

void NameCounter(QLabel* counter) {
  const QLabel* caption = CaptionOf(counter);
  if (caption == nullptr) return;
  const QString name = caption->text().trimmed() + QLatin1Char(' ') + counter->text();
  if (counter->accessibleName() != name) counter->setAccessibleName(name);
}

}  // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                  const QFont& font) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();
  return label;
}

void LabelCounter(QLabel* caption, QLabel* counter) {
  // The buddy must be set first, because NameCounter finds the caption through it.
  caption->setBuddy(counter);
  NameCounter(counter);
}

void SetCounter(QLabel* label, size_t count) {
  label->setText(QString::number(count));
  label->adjustSize();
  NameCounter(label);
}

}  // namespace dravello
