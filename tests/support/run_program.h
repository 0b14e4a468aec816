// Runs a built program as a child process, for the end-to-end tests of the command-line tool.
#ifndef DRAVELLO_TESTS_SUPPORT_RUN_PROGRAM_H_
#define DRAVELLO_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace dravello::testing {

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs program with args, its standard input from in_path and its standard output and error
// into the files out_path and err_path, which are read back. in_child, when given, runs in the
// child just before the program starts, its files already open (to limit the program, or to
// give up root). Status 125: a file could not be opened; 126: the program could not be started.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& in_path, const std::string& out_path,
                                const std::string& err_path,
                                const std::function<void()>& in_child = {}) {
  std::vector<std::string> argv_strings = {program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_strings)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(125);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (in_child) in_child();
    execv(argv[0], argv.data());
    _exit(126);
  }
  ProgramResult result;
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto read_all = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  result.out = read_all(out_path);
  result.err = read_all(err_path);
  return result;
}

}  // namespace dravello::testing

#endif  // DRAVELLO_TESTS_SUPPORT_RUN_PROGRAM_H_
