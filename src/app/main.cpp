// The program block: the command line, the application object, the data folder, the main window,
// the message loop.
#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/controls/controls.h"
#include "app/main_window.h"
#include "app/platform/data_folder.h"
#include "app/platform/look.h"
#include "app/platform/services.h"
#include "data/brand_index.h"

int main(int argc, char** argv) {
  // --help and --version need no display, so they come before the application object.
  if (const std::optional<int> status = dravello::HandleCommandLine(argc, argv, stdout, stderr)) {
    return *status;
  }
  dravello::QtServices services;
  dravello::GuardedApplication app(argc, argv, services);
  QApplication::setApplicationName(QStringLiteral("Dravello"));
  QGuiApplication::setDesktopFileName(QStringLiteral("example.dravello.Dravello"));
  QApplication::setWindowIcon(dravello::ProgramIcon());
  dravello::InitControls();
  dravello::BuildBrandIndex();
  // Beside the program when that folder is set up for it, else the user's own data folder.
  const QString program_dir = QCoreApplication::applicationDirPath();
  const dravello::DataFolder folder = dravello::ChooseDataFolder(
      program_dir, dravello::UserDataFolder(), dravello::DemoDatabaseFolders(program_dir));
  dravello::TForm1 form(services, folder);
  form.show();
  return QApplication::exec();
}
