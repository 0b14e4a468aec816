// Reading the command-line tool's text input.
#ifndef DRAVELLO_CLI_INPUT_H_
#define DRAVELLO_CLI_INPUT_H_

#include <cstdio>
#include <string>

namespace dravello::cli {

// Reads standard input into *text up to its end or its first NUL byte (a NUL ends the text, so
// an endless source of NULs ends too). Returns 0, or the errno of a failed read.
int ReadStandardInput(std::string* text);

// Reads the input named `name` into *text: standard input for "-", else the file, up to the
// first NUL either way. On a failure writes the message to err and returns false.
bool ReadInput(const std::string& name, std::string* text, std::FILE* err);

}  // namespace dravello::cli

#endif  // DRAVELLO_CLI_INPUT_H_
