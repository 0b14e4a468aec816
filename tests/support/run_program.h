// Runs a built program as a child process, for the end-to-end tests of the command-line tool.
#ifndef DRAVELLO_TESTS_SUPPORT_RUN_PROGRAM_H_
#define DRAVELLO_TESTS_SUPPORT_RUN_PROGRAM_H_

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// The bytes of the file at path; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if defined(_WIN32)

// The UTF-16 form of a UTF-8 text, as Windows takes names and command lines.
inline std::wstring Utf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
  return wide;
}

// One argument of a Windows command line, quoted as CommandLineToArgvW (and the C runtime's
// parser) reads it back. The UTF-8 bytes of other characters are copied: quoting touches only
// ASCII, so the line is quoted the same before and after it is made wide.
inline void AppendQuotedArgument(const std::string& arg, std::string* line) {
  if (!line->empty()) line->push_back(' ');
  line->push_back('"');
  size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    line->append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line->push_back(c);
  }
  line->append(backslashes * 2, '\\');  // before the closing quote
  line->push_back('"');
}

// A handle a child process inherits: path (UTF-8) opened for reading, or created anew for
// writing.
inline HANDLE OpenInheritable(const std::string& path, bool for_writing) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(Utf16(path).c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     for_writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// As below; in_child is a POSIX thing and must be empty here. "/dev/null" as in_path is the
// null device, NUL. The program and its arguments are UTF-8 and are given to it as a wide command
// line (CreateProcessW), as a console or Explorer starts a program, so that a name outside the
// ANSI code page reaches it whole.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& in_path, const std::string& out_path,
                                const std::string& err_path,
                                const std::function<void()>& in_child = {}) {
  ProgramResult result;
  if (in_child) return result;
  std::string line;
  AppendQuotedArgument(program, &line);
  for (const std::string& a : args)
    AppendQuotedArgument(a, &line);
  HANDLE in = OpenInheritable(in_path == "/dev/null" ? "NUL" : in_path, false);
  HANDLE out = OpenInheritable(out_path, true);
  HANDLE err = OpenInheritable(err_path, true);
  const auto close_files = [&] {
    for (HANDLE h : {in, out, err}) {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  };
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    close_files();
    result.status = 125;
    return result;
  }
  std::wstring wide_line = Utf16(line);
  const std::wstring wide_program = Utf16(program);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // Under wine a start fails now and then while the wine server is busy with other tests'
  // processes; a few more tries tell that apart from a program that cannot start.
  BOOL started = FALSE;
  DWORD start_error = 0;
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) Sleep(200 * attempt);
    started = CreateProcessW(wide_program.c_str(), wide_line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &startup, &process);
    if (!started) start_error = GetLastError();
  }
  close_files();
  if (!started) {
    result.status = 126;
    result.err = "CreateProcess failed: error " + std::to_string(start_error);
    return result;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.status = static_cast<int>(code);
  result.out = ReadWholeFile(out_path);
  result.err = ReadWholeFile(err_path);
  return result;
}

#else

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
  result.out = ReadWholeFile(out_path);
  result.err = ReadWholeFile(err_path);
  return result;
}

#endif  // _WIN32

}  // namespace dravello::testing

#endif  // DRAVELLO_TESTS_SUPPORT_RUN_PROGRAM_H_
