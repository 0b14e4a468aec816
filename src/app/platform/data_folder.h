// Where the program keeps its configuration file and database: beside itself when that folder is
// already set up for it (the build folder, an unpacked portable copy), else in the user's own data
// folder, which a first run gives a copy of the demo database and of its configuration.
#ifndef DRAVELLO_APP_PLATFORM_DATA_FOLDER_H_
#define DRAVELLO_APP_PLATFORM_DATA_FOLDER_H_

#include <QString>
#include <QStringList>
#include <functional>

#include "config/config_keys.h"  // kConfigFileName, kDemoDatabaseName

namespace dravello {

// Whether the process may create files in dir: a directory it may write and search (access(2),
// which answers for the real user, root included, and for a read-only file system; on Windows a
// file made there and removed at once, the only answer its access lists give).
bool IsWritableFolder(const QString& dir);

// The folders that may hold the demo database (and the configuration made for it) for a program
// in program_dir, in the order they are searched: program_dir, the package's data folder beside
// it (program_dir/../share/dravello), and the data folder of the installation prefix the program
// was built for.
QStringList DemoDatabaseFolders(const QString& program_dir);

// The per-user data folder (QStandardPaths::AppDataLocation: ~/.local/share/Dravello, on
// Windows %APPDATA%\Dravello); needs the application object and its name.
QString UserDataFolder();

// The folder the start-up load works in, and what it tells the user about it.
struct DataFolder {
  QString path;
  // path is the program's own folder: the messages send the user there as they always did.
  bool beside_program = true;
  // A first run's copy into path failed: the message that says so, with the folder and the
  // system's reason; empty otherwise.
  QString copy_error;
};

// The data folder for a program in program_dir:
// - program_dir when it holds Dravello.ini, or holds bins_iso_demo.csv and writable(program_dir)
//   is true (on Windows: holds either and writable(program_dir) is true), or when user_dir is
//   empty;
// - otherwise user_dir, created when missing, whoever runs the program (root too: a folder that
//   is writable only because root runs it is no data folder for anyone else). A first run there
//   (neither Dravello.ini nor bins_iso_demo.csv in it) copies bins_iso_demo.csv from the first of
//   demo_dirs that has it, then that folder's Dravello.ini when it has one. A copy that fails
//   leaves neither file behind and is reported in copy_error.
DataFolder ChooseDataFolder(const QString& program_dir, const QString& user_dir,
                            const QStringList& demo_dirs,
                            const std::function<bool(const QString&)>& writable = IsWritableFolder);

}  // namespace dravello

#endif  // DRAVELLO_APP_PLATFORM_DATA_FOLDER_H_
