#include "app/platform/data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <string_view>

#include "data/file_writer.h"

namespace dravello {
namespace {

QString PathIn(const QString& dir, const char* name) {
  return QDir(dir).filePath(QString::fromLatin1(name));
}

// Copies source to target through FileWriter: target appears only once the copy is complete.
void CopyWhole(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError || bytes.size() != in.size()) return;
  FileWriter out;
  if (out.Open(QFile::encodeName(target).toStdString()) &&
      out.Append(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())))) {
    out.Commit();  // on failure the fresh file is removed and target is not created
  }
}

}  // namespace

bool IsWritableFolder(const QString& dir) {
  // Qt asks the system (access on POSIX systems) whether this user may write and enter it.
  const QFileInfo info(dir);
  return info.isDir() && info.isWritable() && info.isExecutable();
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

QString ChooseDataFolder(const QString& program_dir, const QString& user_dir,
                         const QStringList& demo_dirs,
                         const std::function<bool(const QString&)>& writable) {
  if (QFileInfo(PathIn(program_dir, kConfigFileName)).isFile() || writable(program_dir) ||
      user_dir.isEmpty()) {
    return program_dir;
  }
  QDir().mkpath(user_dir);
  const QString demo = PathIn(user_dir, kDemoDatabaseName);
  if (!QFileInfo::exists(PathIn(user_dir, kConfigFileName)) && !QFileInfo::exists(demo)) {
    for (const QString& dir : demo_dirs) {
      const QString source = PathIn(dir, kDemoDatabaseName);
      if (QFileInfo(source).isFile()) {
        CopyWhole(source, demo);
        break;
      }
    }
  }
  return user_dir;
}

}  // namespace dravello
