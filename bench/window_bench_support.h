// What the benchmarks that drive the program's window offscreen share: services that print
// messages instead of showing boxes, and the process's memory figures.
#ifndef DRAVELLO_BENCH_WINDOW_BENCH_SUPPORT_H_
#define DRAVELLO_BENCH_WINDOW_BENCH_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/platform/services.h"

namespace dravello::bench {

// Messages and errors go to standard error; the file choosers give the answers set here (none
// unless set), and Exit ends the process.
class QuietServices : public Services {
 public:
  void ShowMessage(QWidget*, const QString& text) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  void ShowError(QWidget*, const QString& text) override {
    std::fprintf(stderr, "error: %s\n", qPrintable(text));
  }
  std::optional<QString> ChooseSaveFile(QWidget*, const SaveFileRequest&) override {
    return save_answer;
  }
  std::optional<QString> ChooseOpenFile(QWidget*, const OpenFileRequest&) override {
    return open_answer;
  }
  void OpenUrl(const QString&) override {}
  void Exit(int code) override { std::exit(code); }

  std::optional<QString> open_answer;
  std::optional<QString> save_answer;
};

// Kilobytes of a /proc/self/status field (VmRSS, VmHWM); -1 when there is none.
inline long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == std::string(field) + ":") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

}  // namespace dravello::bench

#endif  // DRAVELLO_BENCH_WINDOW_BENCH_SUPPORT_H_
