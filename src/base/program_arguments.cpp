/*
 * Passes main's arguments to the platform layer, which builds the list.
 */
#include "base/program_arguments.h"

#include "base/internal/platform.h"

namespace dravello {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return platform::ProgramArguments(argc, argv);
}

}  // namespace dravello
