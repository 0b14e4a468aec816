#include "app/platform/keyboard.h"

#include <QShortcut>
#include <QWidget>

#include "app/platform/services.h"

namespace dravello {

QShortcut* AddShortcut(QWidget* owner, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                       Services& services, std::function<void()> handler) {
  auto* shortcut = new QShortcut(owner);
  shortcut->setKeys(keys);
  shortcut->setContext(context);
  // With owner as context object, the connection ends when owner is destroyed.
  QObject::connect(shortcut, &QShortcut::activated, owner,
                   GuardedSlot(services, owner, std::move(handler)));
  return shortcut;
}

void SetTabOrder(const std::vector<QWidget*>& widgets) {
  QWidget* previous = nullptr;
  for (QWidget* w : widgets) {
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

}  // namespace dravello
