// The window system services the program uses, behind one small interface so that tests can
// answer every dialog and observe every exit; plus the pumping, hourglass and error-guard helpers
// that the event handlers share.
#ifndef DRAVELLO_APP_PLATFORM_SERVICES_H_
#define DRAVELLO_APP_PLATFORM_SERVICES_H_

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace dravello {

// The application title: the caption of every message box and error box.
inline constexpr char kApplicationTitle[] = "Dravello database";

// What the save dialog is asked for.
struct SaveFileRequest {
  QString directory;              // initial directory
  QString filter;                 // name filters, e.g. "*.csv", several separated by ";;"
  QString default_suffix;         // appended to a name given without extension
  bool confirm_overwrite = true;  // ask before an existing file is replaced
  QString file_name = QString();  // the name offered in the directory; empty: none
};

// What the open dialog is asked for: an existing file.
struct OpenFileRequest {
  QString directory;  // initial directory
  QString filter;     // name filters, e.g. "BIN databases (*.csv *.txt);;All files (*)"
};

// Message boxes, the open and save dialogs, the shell's "Open" and the process exit.
class Services {
 public:
  virtual ~Services() = default;

  // A plain message box captioned with the application title, one OK button; returns when
  // dismissed. Message and error boxes show their text as plain text, never as markup.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // The default error box for an error raised in an event handler (same caption, one OK button).
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // Asks for the name of a file to write; nothing when the user cancels. The name has the
  // default suffix where the user gave none.
  virtual std::optional<QString> ChooseSaveFile(QWidget* parent,
                                                const SaveFileRequest& request) = 0;
  // Asks for the name of an existing file to read; nothing when the user cancels.
  virtual std::optional<QString> ChooseOpenFile(QWidget* parent,
                                                const OpenFileRequest& request) = 0;
  // Hands url to the desktop's opener; the result is not examined.
  virtual void OpenUrl(const QString& url) = 0;
  // Ends the program with code once control returns to the event loop.
  virtual void Exit(int code) = 0;
};

// The services on Qt: QMessageBox, QFileDialog, QDesktopServices, QCoreApplication::exit.
class QtServices final : public Services {
 public:
  void ShowMessage(QWidget* parent, const QString& text) override;
  void ShowError(QWidget* parent, const QString& text) override;
  std::optional<QString> ChooseSaveFile(QWidget* parent, const SaveFileRequest& request) override;
  std::optional<QString> ChooseOpenFile(QWidget* parent, const OpenFileRequest& request) override;
  void OpenUrl(const QString& url) override;
  void Exit(int code) override;
};

// Handles every pending event (paint, input, timers). Throttled: only when at least 10 ms have
// passed since the last pump anywhere in the program, for loops that would otherwise spend most
// of their time pumping. Returns whether events were handled.
bool PumpMessages();
bool PumpMessagesThrottled();
// True when a throttled pump would handle events now.
bool PumpDue();
// For tests: observer runs at each pump that handles events, before it handles them; an empty
// function ends this.
void SetPumpObserverForTesting(std::function<void()> observer);

// Shows the hourglass for the life of the object; nests.
class HourglassCursor {
 public:
  HourglassCursor();
  ~HourglassCursor();
  // Restores the pointer now (once).
  void Restore();
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;

 private:
  bool active_ = true;
};

// The text an error shows to the user: what() of a standard exception (UTF-8 where it is valid,
// else single-byte text), "Unknown error" otherwise.
QString ErrorText(std::exception_ptr error);

// Runs handler; an exception it raises stops it and shows in the default error box. Nothing
// escapes into the event loop.
template <typename Handler>
void RunGuarded(Services& services, QWidget* parent, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
  } catch (...) {
    try {
      services.ShowError(parent, ErrorText(std::current_exception()));
    } catch (...) {
      // Nothing more can be shown.
    }
  }
}

// A slot for connect(): runs handler as RunGuarded does.
template <typename Handler>
auto GuardedSlot(Services& services, QWidget* parent, Handler handler) {
  return [&services, parent, handler] { RunGuarded(services, parent, handler); };
}

// The application object of the program: an exception that a handler lets through is shown in
// the default error box instead of ending the program.
class GuardedApplication : public QApplication {
 public:
  GuardedApplication(int& argc, char** argv, Services& services);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  Services& services_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PLATFORM_SERVICES_H_
