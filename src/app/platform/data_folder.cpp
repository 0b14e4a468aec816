#include "app/platform/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/controls/file_name.h"
#include "base/file_writer.h"

namespace dravello {
namespace {

QString PathIn(const QString& dir, const char* name) {
  return QDir(dir).filePath(QString::fromLatin1(name));
}

QString Quoted(const QString& path) {
  return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

// Copies source to target through FileWriter: target appears only once the copy is complete.
// Returns the system's reason when the copy fails, the empty text when it succeeds.
QString CopyWhole(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return in.errorString();
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError) return in.errorString();
  if (bytes.size() != in.size()) return QStringLiteral("The file changed while it was read");
  FileWriter out;
  // The folder may hold links of another user (root run with that user's home): they are not
  // followed.
  if (out.OpenOwn(FileSystemName(target)) &&
      out.Append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))) &&
      out.Commit()) {
    return QString();
  }
  // On failure the fresh file is removed and target is not created.
  return QString::fromLocal8Bit(out.reason().c_str());
}

// The first-run copy into user_dir (made is the outcome of creating it) of the demo database from
// the first of demo_dirs that has it, then of that folder's configuration. Returns the message of
// a copy that failed; neither file is left behind then.
QString CopyFirstRunFiles(const QString& user_dir, const QStringList& demo_dirs,
                          const std::error_code& made) {
  for (const QString& dir : demo_dirs) {
    const QString demo = PathIn(dir, kDemoDatabaseName);
    if (!QFileInfo(demo).isFile()) continue;
    const auto failed = [&](const QString& what, const QString& source, const QString& reason) {
      return QStringLiteral("Cannot copy the %1 %2 to the folder %3. %4")
          .arg(what, Quoted(source), Quoted(user_dir), reason);
    };
    if (made) {
      return failed(QStringLiteral("demo database"), demo, QString::fromStdString(made.message()));
    }
    const QString demo_copy = PathIn(user_dir, kDemoDatabaseName);
    QString reason = CopyWhole(demo, demo_copy);
    if (!reason.isEmpty()) return failed(QStringLiteral("demo database"), demo, reason);
    const QString config = PathIn(dir, kConfigFileName);
    if (!QFileInfo(config).isFile()) return QString();
    reason = CopyWhole(config, PathIn(user_dir, kConfigFileName));
    if (reason.isEmpty()) return QString();
    // Without its configuration the next start is a first run again and copies both.
    QFile::remove(demo_copy);
    return failed(QStringLiteral("configuration"), config, reason);
  }
  return QString();
}

}  // namespace

bool IsWritableFolder(const QString& dir) {
  const QFileInfo info(dir);
#if defined(_WIN32)
  // Windows keeps who may write in the folder's access list, which Qt does not read by default,
  // and ignores a folder's read-only attribute: only a file made there answers. It goes at once.
  if (!info.isDir()) return false;
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".dravello-write-test-XXXXXX")));
  return probe.open();
#else
  // Qt asks the system (access on POSIX systems) whether this user may write and enter it.
  return info.isDir() && info.isWritable() && info.isExecutable();
#endif
}

QStringList DemoDatabaseFolders(const QString& program_dir) {
  QStringList folders = {
      program_dir,
      QDir::cleanPath(program_dir + QStringLiteral("/../share/dravello")),
      QString::fromUtf8(DRAVELLO_INSTALL_DATA_DIR),
  };
  folders.removeDuplicates();
  return folders;
}

QString UserDataFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

DataFolder ChooseDataFolder(const QString& program_dir, const QString& user_dir,
                            const QStringList& demo_dirs,
                            const std::function<bool(const QString&)>& writable) {
  // A folder the program was put in to run from: the build folder, an unpacked portable copy.
  const bool configured = QFileInfo(PathIn(program_dir, kConfigFileName)).isFile();
  const bool demo_beside = QFileInfo(PathIn(program_dir, kDemoDatabaseName)).isFile();
#if defined(_WIN32)
  // A portable copy is set up where it can write; a folder it cannot write to (Program Files)
  // holds an installed program, whose files the first run copies to the user's folder.
  const bool beside = (configured || demo_beside) && writable(program_dir);
#else
  const bool beside = configured || (demo_beside && writable(program_dir));
#endif
  if (beside || user_dir.isEmpty()) {
    return DataFolder{program_dir, true, QString()};
  }
  DataFolder folder{user_dir, false, QString()};
  std::error_code made;
  std::filesystem::create_directories(FileSystemName(user_dir), made);
  if (!QFileInfo::exists(PathIn(user_dir, kConfigFileName)) &&
      !QFileInfo::exists(PathIn(user_dir, kDemoDatabaseName))) {
    folder.copy_error = CopyFirstRunFiles(user_dir, demo_dirs, made);
  }
  return folder;
}

}  // namespace dravello
