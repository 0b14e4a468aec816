#include "app/platform/services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringDecoder>
#include <QUrl>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/controls/ansi_text.h"

namespace dravello {
namespace {

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), text, QMessageBox::Ok, parent);
  // Texts hold file names, which may look like markup: never styled, never a link.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

// The one timer behind all pumping; it stays invalid until the first pump starts it.
QElapsedTimer& LastPump() {
  static QElapsedTimer timer;
  return timer;
}

std::function<void()>& PumpObserver() {
  static std::function<void()> observer;
  return observer;
}

}  // namespace

void QtServices::ShowMessage(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::NoIcon, text);
}

void QtServices::ShowError(QWidget* parent, const QString& text) {
  ShowBox(parent, QMessageBox::Critical, text);
}

std::optional<QString> QtServices::ChooseSaveFile(QWidget* parent, const SaveFileRequest& request) {
  QFileDialog dialog(parent, QString(), request.directory, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(request.default_suffix);
  // Qt's option is the negative of the request's flag, hence the inversion.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirm_overwrite);
  if (!request.file_name.isEmpty()) dialog.selectFile(request.file_name);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

std::optional<QString> QtServices::ChooseOpenFile(QWidget* parent, const OpenFileRequest& request) {
  QFileDialog dialog(parent, QString(), request.directory, request.filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

void QtServices::OpenUrl(const QString& url) {
  QDesktopServices::openUrl(QUrl(url));
}

void QtServices::Exit(int code) {
  QCoreApplication::exit(code);
}

bool PumpMessages() {
  LastPump().start();
  if (const std::function<void()>& observer = PumpObserver()) observer();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return true;
}

bool PumpDue() {
  const QElapsedTimer& last = LastPump();
  // Before any pump the timer is invalid and a pump is due at once. Afterwards 9 ms elapsed gives
  // false, 10 gives true.
  return !last.isValid() || last.elapsed() >= 10;
}

void SetPumpObserverForTesting(std::function<void()> observer) {
  PumpObserver() = std::move(observer);
}

bool PumpMessagesThrottled() {
  return PumpDue() && PumpMessages();
}

HourglassCursor::HourglassCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

HourglassCursor::~HourglassCursor() {
  Restore();
}

void HourglassCursor::Restore() {
  // Qt stacks override cursors, so a second restore would pop one set by somebody else. The flag
  // lets the destructor follow an explicit Restore harmlessly.
  if (!active_) return;
  active_ = false;
  QApplication::restoreOverrideCursor();
}

QString ErrorText(std::exception_ptr error) {
  try {
    // A null pointer throws nothing here and falls through to "Unknown error".
    if (error) std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it and show
    // what().
    return QStringLiteral("Out of memory");
  } catch (const std::exception& e) {
    const std::string what = e.what();
    auto decode = QStringDecoder(QStringDecoder::Utf8);
    QString text = decode(QByteArrayView(what.data(), static_cast<qsizetype>(what.size())));
    // The decoder knows of invalid bytes only after it has converted the text, so the check
    // follows the decoding.
    if (decode.hasError()) text = AnsiToQString(what);
    return text;
  } catch (...) {
  }
  return QStringLiteral("Unknown error");
}

GuardedApplication::GuardedApplication(int& argc, char** argv, Services& services)
    : QApplication(argc, argv), services_(services) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  // If the handler throws, the assignment never happens and the event is reported as not handled.
  RunGuarded(services_, activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

}  // namespace dravello
