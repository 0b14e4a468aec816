/*
 * Gives a page its object name and keeps its tab caption.
 */
#include "app/pages/page.h"

namespace dravello {

Page::Page(const char* object_name, const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {
  setObjectName(QString::fromLatin1(object_name));
}

}  // namespace dravello
