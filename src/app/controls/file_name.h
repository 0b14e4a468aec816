// File names between Qt and the core. The core takes a file name as bytes: on Windows UTF-8,
// which its platform layer makes wide, so that every name works, not only the ANSI code page's;
// elsewhere the file system's own bytes (QFile::encodeName).
#ifndef DRAVELLO_APP_CONTROLS_FILE_NAME_H_
#define DRAVELLO_APP_CONTROLS_FILE_NAME_H_

#include <QFile>
#include <QString>
#include <string>

namespace dravello {

// The bytes the core opens path by.
inline std::string FileSystemName(const QString& path) {
#if defined(_WIN32)
  return path.toStdString();  // UTF-8
#else
  return QFile::encodeName(path).toStdString();
#endif
}

// The name the bytes name stand for, as Qt takes it.
inline QString FromFileSystemName(const std::string& name) {
#if defined(_WIN32)
  return QString::fromStdString(name);
#else
  return QFile::decodeName(name.c_str());
#endif
}

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_FILE_NAME_H_
