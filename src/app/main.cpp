// The program block: application object, main window, message loop.
#include <QApplication>

#include "app/controls/controls.h"
#include "app/main_window.h"
#include "app/platform/data_folder.h"
#include "app/platform/services.h"
#include "data/brand_index.h"

int main(int argc, char** argv) {
  dravello::QtServices services;
  dravello::GuardedApplication app(argc, argv, services);
  QApplication::setApplicationName(QStringLiteral("Dravello"));
  QGuiApplication::setDesktopFileName(QStringLiteral("example.dravello.Dravello"));
  dravello::InitControls();
  dravello::BuildBrandIndex();
  // Beside the program, or the user's own data folder where the program's cannot be written.
  const QString program_dir = QCoreApplication::applicationDirPath();
  const QString data_dir = dravello::ChooseDataFolder(program_dir, dravello::UserDataFolder(),
                                                      dravello::DemoDatabaseFolders(program_dir));
  dravello::TForm1 form(services, data_dir);
  form.show();
  return QApplication::exec();
}
