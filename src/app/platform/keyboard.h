// Keyboard use of the pages and the window: shortcuts and the Tab order.
#ifndef DRAVELLO_APP_PLATFORM_KEYBOARD_H_
#define DRAVELLO_APP_PLATFORM_KEYBOARD_H_

#include <QKeySequence>
#include <QList>
#include <Qt>
#include <functional>
#include <vector>

class QShortcut;
class QWidget;

namespace dravello {

class Services;

// A shortcut on owner for any of keys, in context (the owner alone, or the owner and the widgets
// inside it), whose handler runs as GuardedSlot runs it: an error shows in the default error box.
QShortcut* AddShortcut(QWidget* owner, const QList<QKeySequence>& keys, Qt::ShortcutContext context,
                       Services& services, std::function<void()> handler);

// Tab goes through widgets in the order given.
void SetTabOrder(const std::vector<QWidget*>& widgets);

}  // namespace dravello

#endif  // DRAVELLO_APP_PLATFORM_KEYBOARD_H_
