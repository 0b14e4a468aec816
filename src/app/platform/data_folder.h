// Where the program keeps its configuration file and database: beside itself where it can, else
// in the user's own data folder, which a first run there gives a copy of the demo database.
#ifndef DRAVELLO_APP_PLATFORM_DATA_FOLDER_H_
#define DRAVELLO_APP_PLATFORM_DATA_FOLDER_H_

#include <QString>
#include <QStringList>
#include <functional>

#include "config/config_keys.h"  // kConfigFileName, kDemoDatabaseName

namespace dravello {

// Whether the process may create files in dir: a directory it may write and search (access(2),
// which answers for the real user, root included, and for a read-only file system).
bool IsWritableFolder(const QString& dir);

// The folders that may hold the demo database for a program in program_dir, in the order they are
// searched: program_dir, the package's data folder beside it (program_dir/../share/dravello), and
// the data folder of the installation prefix the program was built for.
QStringList DemoDatabaseFolders(const QString& program_dir);

// The per-user data folder (QStandardPaths::AppDataLocation); needs the application object and
// its name.
QString UserDataFolder();

// The folder of the configuration file, the database and the save dialog's first folder:
// program_dir when it holds Dravello.ini or writable(program_dir) is true (or when user_dir is
// empty); otherwise user_dir, created when missing. A first run there (no Dravello.ini in it)
// copies bins_iso_demo.csv from the first of demo_dirs that has it, unless user_dir holds one; a
// copy that fails leaves no file behind.
QString ChooseDataFolder(const QString& program_dir, const QString& user_dir,
                         const QStringList& demo_dirs,
                         const std::function<bool(const QString&)>& writable = IsWritableFolder);

}  // namespace dravello

#endif  // DRAVELLO_APP_PLATFORM_DATA_FOLDER_H_
