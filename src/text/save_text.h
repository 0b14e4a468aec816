// Writing a document's lines to a file, safely.
#ifndef DRAVELLO_TEXT_SAVE_TEXT_H_
#define DRAVELLO_TEXT_SAVE_TEXT_H_

#include <string>

#include "text/document.h"

namespace dravello {

// Writes document.Text() (every line followed by CR LF) to path through the core's FileWriter:
// a temporary file beside path replaces it only when every write, the sync and the close
// succeeded (a device or a pipe takes the bytes directly). Throws FileCreateError naming path and
// the system's reason; path is then as it was. Writes in batches, never the whole text at once.
void SaveTextFile(const TextDocument& document, const std::string& path);

}  // namespace dravello

#endif  // DRAVELLO_TEXT_SAVE_TEXT_H_
