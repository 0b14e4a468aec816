/*
 * Looks at the owner of a path's folder first, then of the path and each link it leads through,
 * and stops at the first that is neither root's nor the effective user's.
 */
#include "base/own_file.h"

#include "base/internal/platform.h"

namespace dravello {
namespace {

bool IsOwn(const platform::FileStatus& status) {
  return status.owner == 0 || status.owner == platform::EffectiveUserId();
}

std::string BelongsToAnother(const char* what, const std::string& path) {
  return std::string("The ") + what + " \"" + path + "\" belongs to another user";
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.size();
  while (slash > 0 && !platform::IsPathSeparator(path[slash - 1]))
    --slash;
  if (slash == 0) return ".";
  // For "data/x" slash stops at 5, one past the separator, which gives "data"; for "/x" it is 1
  // and the root itself is kept.
  return slash == 1 ? path.substr(0, 1) : path.substr(0, slash - 1);
}

std::string OwnFileRefusal(const std::string& path) {
  platform::FileStatus status;
  const std::string folder = FolderOf(path);
  if (platform::StatusOfLink(folder, &status) == 0) {
    if (status.is_link) {
      if (!IsOwn(status)) return BelongsToAnother("link", folder);
      // status now describes the link's target, so the check below judges the folder itself.
      if (platform::StatusOfPath(folder, &status) != 0) return {};
    }
    if (!IsOwn(status)) return BelongsToAnother("folder", folder);
  }
  // Each link of a chain, then the file at its end.
  std::string current = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (platform::StatusOfLink(current, &status) != 0) return {};
    if (!IsOwn(status)) return BelongsToAnother(status.is_link ? "link" : "file", current);
    if (!status.is_link) return {};
    std::string text;
    if (platform::ReadLink(current, &text) != 0) return {};
    // A relative link counts from the folder that holds it: "b" read at "d/a" becomes "d/b".
    current = text.empty() || text[0] == '/' ? text : FolderOf(current) + "/" + text;
  }
  return {};  // a loop, which the open then reports
}

}  // namespace dravello
