// Reading the command-line tool's text input.
#ifndef DRAVELLO_CLI_INPUT_H_
#define DRAVELLO_CLI_INPUT_H_

#include <string>

namespace dravello::cli {

// Reads standard input into *text up to its end or its first NUL byte (a NUL ends the text, so
// an endless source of NULs ends too). Returns 0, or the errno of a failed read.
int ReadStandardInput(std::string* text);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_INPUT_H_
