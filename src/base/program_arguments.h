// A program's command-line arguments in the form its files are named by: bytes as they stand on
// POSIX systems, UTF-8 on Windows. For the command-line tool's main.
#ifndef DRAVELLO_BASE_PROGRAM_ARGUMENTS_H_
#define DRAVELLO_BASE_PROGRAM_ARGUMENTS_H_

#include <string>
#include <vector>

namespace dravello {

// The arguments the program was started with, its own name first; argc and argv are main's. On
// POSIX systems they are argv's bytes. On Windows they are read from the wide command line, each
// made UTF-8 (main's narrow argv has "?" for every character the ANSI code page lacks), and are
// split as CommandLineToArgvW splits a command line: a file name in any script arrives whole and
// names the same file when it is opened here.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace dravello

#endif  // DRAVELLO_BASE_PROGRAM_ARGUMENTS_H_
