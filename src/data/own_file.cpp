#include "data/own_file.h"

#include "data/internal/platform.h"

namespace dravello {
namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.size();
  while (slash > 0 && !platform::IsPathSeparator(path[slash - 1]))
    --slash;
  if (slash == 0) return ".";
  return slash == 1 ? path.substr(0, 1) : path.substr(0, slash - 1);
}

bool IsOwn(const platform::FileStatus& status) {
  return status.owner == 0 || status.owner == platform::EffectiveUserId();
}

std::string BelongsToAnother(const char* what, const std::string& path) {
  return std::string("The ") + what + " \"" + path + "\" belongs to another user";
}

}  // namespace

std::string OwnFileRefusal(const std::string& path) {
  platform::FileStatus status;
  const std::string folder = FolderOf(path);
  if (platform::StatusOfLink(folder, &status) == 0) {
    if (status.is_link) {
      if (!IsOwn(status)) return BelongsToAnother("link", folder);
      if (platform::StatusOfPath(folder, &status) != 0) return {};
    }
    if (!IsOwn(status)) return BelongsToAnother("folder", folder);
  }
  if (platform::StatusOfLink(path, &status) != 0) return {};
  if (status.is_link) {
    if (!IsOwn(status)) return BelongsToAnother("link", path);
    if (platform::StatusOfPath(path, &status) != 0) return {};
    if (!IsOwn(status)) return BelongsToAnother("file", platform::FollowLink(path));
    return {};
  }
  if (!IsOwn(status)) return BelongsToAnother("file", path);
  return {};
}

}  // namespace dravello
