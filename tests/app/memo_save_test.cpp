// "Save As..." on the context menu of every memo, through the same save as the Filter page's
// button: the lines as shown, the dialog's folder, the overwrite question, and the errors.
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QMenu>
#include <QtTest>
#include <memory>

#include "app_test_support.h"
#include "support/faults.h"

namespace dravello::testing {
namespace {

void StartLoaded(Program& p) {
  p.PutDatabase();
  p.StartAndLoad();
  QVERIFY(p.form().LoadedFlag());
}

// Chooses "Save As..." on the memo's context menu; false when the menu has no such entry.
bool SaveAs(Memo* memo) {
  std::unique_ptr<QMenu> menu(memo->CreateStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Save As...")) {
      if (!action->isEnabled()) return false;
      action->trigger();
      return true;
    }
  }
  return false;
}

}  // namespace

class MemoSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void EveryMemoSavesItsLinesAs_data() {
    QTest::addColumn<QString>("memo_name");
    for (const char* name : {"M_Bin", "M_Filtr", "M_Lookup", "M_Found", "M_NotFound"})
      QTest::newRow(name) << name;
  }
  void EveryMemoSavesItsLinesAs() {
    QFETCH(QString, memo_name);
    Program p;
    StartLoaded(p);
    Memo* memo = p.MemoNamed(memo_name.toLatin1().constData());
    if (memo_name != QStringLiteral("M_Bin")) memo->SetText("first;line\r\n\xE9second");
    const std::string shown = memo->Text();
    const QString out = p.Path("saved.csv");
    p.Put("saved.csv", "older and longer contents that must go away entirely\r\n");
    p.services.save_answer = out;
    QVERIFY(SaveAs(memo));
    QCOMPARE(p.services.requests.size(), size_t{1});
    const SaveFileRequest& request = p.services.requests[0];
    QCOMPARE(request.directory, p.form().ProgramDir());
    QCOMPARE(request.filter, QStringLiteral("*.csv"));
    QCOMPARE(request.default_suffix, QStringLiteral("csv"));
    QVERIFY(request.confirm_overwrite);
    QCOMPARE(ReadFile(out), shown);
    QVERIFY(p.services.Errors().empty());
  }

  void AnEmptyListHasNothingToSave() {
    Program p;
    StartLoaded(p);
    p.Click("B_ClearAll");
    QVERIFY(SaveAs(p.MemoNamed("M_NotFound")));
    QCOMPARE(p.services.Messages(), std::vector<QString>{QStringLiteral("Nothing to save!")});
    QVERIFY(p.services.requests.empty());
  }

  // The dialog opens where the last save of this run went, whichever memo or button saved; a
  // cancelled or failed save leaves it there.
  void DialogOpensInTheFolderLastSavedTo() {
    Program p;
    StartLoaded(p);
    QVERIFY(QDir(p.Path(QString())).mkdir(QStringLiteral("out")));
    p.MemoNamed("M_Found")->SetText("found\r\n");
    p.MemoNamed("M_Filtr")->SetText("filtered\r\n");
    p.services.save_answer = p.Path(QStringLiteral("out/found.csv"));
    QVERIFY(SaveAs(p.MemoNamed("M_Found")));
    QCOMPARE(ReadFile(p.Path(QStringLiteral("out/found.csv"))), std::string("found\r\n"));

    p.services.save_answer.reset();  // cancelled
    p.Click("B_Save");
    p.services.save_answer = p.Path(QStringLiteral("missing/x.csv"));  // fails
    QVERIFY(SaveAs(p.MemoNamed("M_Bin")));
    QCOMPARE(p.services.Errors().size(), size_t{1});
    p.services.save_answer = p.Path(QStringLiteral("filtered.csv"));
    p.Click("B_Save");
    p.services.save_answer.reset();
    QVERIFY(SaveAs(p.MemoNamed("M_NotFound")));

    std::vector<QString> folders;
    for (const SaveFileRequest& r : p.services.requests)
      folders.push_back(r.directory);
    const QString out = QDir(p.Path(QStringLiteral("out"))).absolutePath();
    const QString program = p.form().ProgramDir();
    QCOMPARE(folders, (std::vector<QString>{program, out, out, out, program}));
  }

  void FailedSaveAsShowsFileAndReasonAndKeepsLines() {
    Program p;
    StartLoaded(p);
    Memo* found = p.MemoNamed("M_Found");
    found->SetText("one\r\ntwo\r\n");
    const QString target = p.Path(QStringLiteral("no such folder/out.csv"));
    p.services.save_answer = target;
    QVERIFY(SaveAs(found));
    QCOMPARE(p.services.Errors().size(), size_t{1});
    const QString error = p.services.Errors()[0];
    QVERIFY2(error.contains(target), qPrintable(error));
    QVERIFY2(error.size() > target.size() + 24, qPrintable(error));  // with a reason
    QCOMPARE(Lines(*found), (std::vector<std::string>{"one", "two"}));
  }

  // A disk that fills up while saving: the file saved over keeps its old contents, no piece of
  // the new one is left behind, and the error is shown. Run in a child whose file size limit
  // stands for the full disk.
  void FullDiskKeepsTheOldFile() {
    Program p;
    StartLoaded(p);
    Memo* found = p.MemoNamed("M_Found");
    found->SetText(std::string(4096, 'x') + "\r\n");
    const std::string old = "the old contents\r\n";
    p.Put("kept.csv", old);
    p.services.save_answer = p.Path("kept.csv");
#if defined(_WIN32)
    {
      const FullDiskAt full(1024);  // the platform layer's write limit: Windows has no rlimit
      QVERIFY(SaveAs(found));
    }
    const auto errors = p.services.Errors();
    QCOMPARE(errors.size(), size_t{1});
    QVERIFY2(errors[0].contains(p.Path("kept.csv")), qPrintable(errors[0]));
#else
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool triggered = SaveAs(found);
      const auto errors = p.services.Errors();
      const bool reported = errors.size() == 1 && errors[0].contains(p.Path("kept.csv"));
      _exit(triggered && reported ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
    QCOMPARE(ReadFile(p.Path("kept.csv")), old);
    QStringList files = QDir(p.Path(QString())).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    QCOMPARE(files, (QStringList{"Dravello.ini", "bins_iso_demo.csv", "kept.csv"}));
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::MemoSaveTest)
#include "memo_save_test.moc"
