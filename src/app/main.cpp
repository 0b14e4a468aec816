// The program block: application object, main window, message loop.
#include <QApplication>

#include "app/main_window.h"
#include "app/platform/services.h"
#include "data/brand_index.h"

int main(int argc, char** argv) {
  dravello::QtServices services;
  dravello::GuardedApplication app(argc, argv, services);
  QApplication::setApplicationName(QStringLiteral("Dravello"));
  dravello::BuildBrandIndex();
  dravello::TForm1 form(services);
  form.show();
  return QApplication::exec();
}
