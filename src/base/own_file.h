// The files a program keeps for the user who runs it, in its data folder: read and written only
// while they, and the folder they are in, belong to that user or to root. A program that root
// runs on another user's folder (su without -, sudo -E) would otherwise follow the links that user
// planted there, and read, create or append to files that user may not touch.
#ifndef DRAVELLO_BASE_OWN_FILE_H_
#define DRAVELLO_BASE_OWN_FILE_H_

#include <string>

namespace dravello {

// Why path, a file of a data folder, is no file of the user running the process; the empty text
// when it is. Belonging to that user (the effective user) or to root counts as the user's:
// - its folder, a link in the folder's place followed only when the link is the user's: else
//   "The folder "<folder>" belongs to another user" (or "The link "<folder>" ...");
// - a symbolic link at path: the user's, as each link of its chain, and the file at its end
//   the user's when there is one (a link that names nothing is followed, as the user set it
//   up): else "The link "<link>" belongs to another user" or "The file "<target>" ...";
// - a file at path: the user's, else "The file "<path>" belongs to another user".
// A path with nothing at it (or a folder that is missing) is the user's to create. A status the
// system cannot give is no refusal: the open that follows reports its reason. Windows keeps no
// owners or links that this could see: always the empty text there.
std::string OwnFileRefusal(const std::string& path);

// The folder path lies in: what comes before its last separator ("/" for a path right under the
// root), or "." for a name without one.
std::string FolderOf(const std::string& path);

// The symbolic links a chain may have before it counts as a loop, as the system counts them.
inline constexpr int kMaxLinks = 40;

}  // namespace dravello

#endif  // DRAVELLO_BASE_OWN_FILE_H_
