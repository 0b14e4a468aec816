// The program's save dialog (QtServices::ChooseSaveFile) driven as a user would: the default
// extension is appended and replacing an existing file is asked first.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <vector>

#include "app/platform/services.h"

namespace dravello::testing {
namespace {

// Plays steps against whatever modal window is up: each step runs once its window is there.
class Script : public QObject {
 public:
  using Step = std::function<bool(QWidget* modal)>;  // true: done, next step
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    // The timer fires from whatever event loop is running, including the nested one of a modal
    // dialog, so a Script has to be built before the call that blocks.
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      // One step at most runs per tick. A step that returns false leaves next_ alone and is tried
      // again 10 ms later, which covers windows that are still opening or closing.
      if (next_ < steps_.size() && modal && steps_[next_](modal)) ++next_;
      // The 5000 ms cover the whole script, not each step. Rejecting the modal window lets the
      // blocked call return, so the test fails on Done() instead of hanging. Steps are numbered
      // from 0 in the warning.
      if (!Done() && deadline_.hasExpired(5000) && modal) {
        qWarning("script step %zu never found its window", next_);
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      }
    });
    timer_.start(10);
    deadline_.start();
  }
  bool Done() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer timer_;
  QElapsedTimer deadline_;
};

Script::Step TypeAndAccept(const QString& name) {
  return [name](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return false;
    // Typed into the name field, as the user does.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return false;
    edit->setText(name);
    // Queued because accepting may open the overwrite question in a nested event loop. A direct
    // call would not return until that was answered, and next_ could not advance to the step that
    // answers it.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    return true;
  };
}

// The caller's string is written when the step runs, so it must outlive the script.
Script::Step Answer(QMessageBox::StandardButton button, QString* text) {
  return [button, text](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    // The file dialog may still be the modal window while the queued accept is pending; false
    // waits for the question.
    if (!box) return false;
    *text = box->text();
    box->button(button)->click();
    return true;
  };
}

Script::Step Cancel() {
  return [](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return false;
    dialog->reject();
    return true;
  };
}

SaveFileRequest CsvRequest(const QString& dir) {
  SaveFileRequest request;
  request.directory = dir;
  request.filter = QStringLiteral("*.csv");
  // With this suffix, "found" comes back as "found.csv" and "old" collides with "old.csv".
  request.default_suffix = QStringLiteral("csv");
  request.confirm_overwrite = true;
  return request;
}

}  // namespace

class SaveDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void NameWithoutExtensionGetsCsv() {
    QTemporaryDir dir;
    QtServices services;
    Script script({TypeAndAccept(QStringLiteral("found"))});
    const std::optional<QString> name = services.ChooseSaveFile(nullptr, CsvRequest(dir.path()));
    QVERIFY(script.Done());
    QVERIFY(name.has_value());
    QCOMPARE(*name, dir.filePath(QStringLiteral("found.csv")));
  }

  void ReplacingAnExistingFileIsAskedFirst() {
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("old.csv")));
    // Opening for writing creates the empty file that the typed name will collide with.
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QtServices services;

    // "No" keeps the dialog open; cancelling it then chooses nothing.
    QString question;
    {
      Script refused(
          {TypeAndAccept(QStringLiteral("old")), Answer(QMessageBox::No, &question), Cancel()});
      QVERIFY(!services.ChooseSaveFile(nullptr, CsvRequest(dir.path())).has_value());
      // An empty result alone proves little, since a timed-out script also rejects the dialog;
      // Done() shows that all three steps ran.
      QVERIFY(refused.Done());
      QVERIFY2(question.contains(QStringLiteral("old.csv")), qPrintable(question));
    }
  }

  void AgreeingReplacesTheExistingFile() {
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("old.csv")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QtServices services;
    QString question;
    Script agreed({TypeAndAccept(QStringLiteral("old")), Answer(QMessageBox::Yes, &question)});
    const std::optional<QString> name = services.ChooseSaveFile(nullptr, CsvRequest(dir.path()));
    QVERIFY(agreed.Done());
    QVERIFY2(question.contains(QStringLiteral("old.csv")), qPrintable(question));
    // A missing result becomes an empty string, so it fails the comparison rather than being
    // dereferenced.
    QCOMPARE(name.value_or(QString()), dir.filePath(QStringLiteral("old.csv")));
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::SaveDialogTest)
#include "save_dialog_test.moc"
