// The folder the program keeps its configuration and database in: its own where that folder holds
// Dravello.ini or can be written, else the user's data folder with a copy of the demo database;
// and the real window started on the folder chosen.
#include "app/platform/data_folder.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QtTest>
#include <functional>

#include "app/pages/bin_database_page.h"
#include "app/pages/filter_page.h"
#include "app_test_support.h"

namespace dravello::testing {
namespace {

const std::string kDemoBytes = std::string(kFixtureDatabase);
const std::string kPackagedDemoBytes =
    std::string(kFixtureDatabase) + "600000;PACKAGED;BANK P;DEBIT;;FRANCE;FR;FRA;250;;\r\n";

const auto kReadOnly = [](const QString&) { return false; };
const auto kWritable = [](const QString&) { return true; };

// A program installed in a temporary root: root/bin holds the program, root/share/dravello the
// package's data, root/home/.local/share/Dravello (not made yet) is the user's data folder.
class Install {
 public:
  Install() {
    QVERIFY(root_.isValid());
    QVERIFY(QDir().mkpath(ProgramDir()));
    QVERIFY(QDir().mkpath(PackageDir()));
  }
  QString ProgramDir() const { return root_.filePath(QStringLiteral("bin")); }
  QString PackageDir() const { return root_.filePath(QStringLiteral("share/dravello")); }
  QString UserDir() const { return root_.filePath(QStringLiteral("home/.local/share/Dravello")); }
  static QString In(const QString& dir, const char* name) {
    return QDir(dir).filePath(QString::fromLatin1(name));
  }
  // The names of the entries in dir, hidden ones too.
  static QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

 private:
  QTemporaryDir root_;
};

}  // namespace

class DataFolderTest : public QObject {
  Q_OBJECT

 private slots:
  // Only a program folder without Dravello.ini that cannot be written gives way to the user's.
  void ChoosesTheProgramFolderUnlessItCannotServe_data() {
    QTest::addColumn<bool>("ini_beside");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("user_folder");
    QTest::newRow("writable, first run") << false << true << false;
    QTest::newRow("writable, configured") << true << true << false;
    QTest::newRow("read-only, configured") << true << false << false;
    QTest::newRow("read-only, first run") << false << false << true;
  }
  void ChoosesTheProgramFolderUnlessItCannotServe() {
    QFETCH(bool, ini_beside);
    QFETCH(bool, writable);
    QFETCH(bool, user_folder);
    Install install;
    const QString program = install.ProgramDir();
    WriteFile(Install::In(program, kDemoDatabaseName), kDemoBytes);
    if (ini_beside) WriteFile(Install::In(program, kConfigFileName), "[BASE]\r\n");
    const QStringList program_before = Install::Entries(program);
    QStringList asked;
    const auto check = [&](const QString& dir) {
      asked.push_back(dir);
      return writable;
    };

    const QString chosen =
        ChooseDataFolder(program, install.UserDir(), DemoDatabaseFolders(program), check).path;

    QCOMPARE(Install::Entries(program), program_before);
    if (!user_folder) {
      QCOMPARE(chosen, program);
      QVERIFY(!QFileInfo::exists(install.UserDir()));
      return;
    }
    QCOMPARE(chosen, install.UserDir());
    QCOMPARE(asked, QStringList{program});
    QCOMPARE(Install::Entries(chosen), QStringList{QString::fromLatin1(kDemoDatabaseName)});
    QCOMPARE(ReadFile(Install::In(chosen, kDemoDatabaseName)), kDemoBytes);
  }

  // The demo database comes from beside the program, else from the package's data folder.
  void CopiesTheDemoDatabaseFromTheFirstFolderThatHasIt_data() {
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("packaged");
    QTest::addColumn<QByteArray>("copied");
    QTest::newRow("both") << true << true << QByteArray::fromStdString(kDemoBytes);
    QTest::newRow("beside the program") << true << false << QByteArray::fromStdString(kDemoBytes);
    QTest::newRow("package only") << false << true << QByteArray::fromStdString(kPackagedDemoBytes);
  }
  void CopiesTheDemoDatabaseFromTheFirstFolderThatHasIt() {
    QFETCH(bool, beside);
    QFETCH(bool, packaged);
    QFETCH(QByteArray, copied);
    Install install;
    if (beside) WriteFile(Install::In(install.ProgramDir(), kDemoDatabaseName), kDemoBytes);
    if (packaged)
      WriteFile(Install::In(install.PackageDir(), kDemoDatabaseName), kPackagedDemoBytes);

    const QString chosen = ChooseDataFolder(install.ProgramDir(), install.UserDir(),
                                            DemoDatabaseFolders(install.ProgramDir()), kReadOnly)
                               .path;

    QCOMPARE(chosen, install.UserDir());
    QCOMPARE(ReadFile(Install::In(chosen, kDemoDatabaseName)), copied.toStdString());
  }

  void DemoFoldersAreTheProgramsThePackagesAndTheInstalledOnes() {
    QCOMPARE(DemoDatabaseFolders(QStringLiteral("/opt/dravello/bin")),
             (QStringList{"/opt/dravello/bin", "/opt/dravello/share/dravello",
                          DRAVELLO_EXPECTED_DATA_DIR "/dravello"}));
    // A program in the installed prefix's bin folder names its data folder once.
    const QString installed_bin =
        QFileInfo(DRAVELLO_EXPECTED_DATA_DIR "/../bin").absoluteFilePath();
    QCOMPARE(DemoDatabaseFolders(QDir::cleanPath(installed_bin)),
             (QStringList{QDir::cleanPath(installed_bin), DRAVELLO_EXPECTED_DATA_DIR "/dravello"}));
  }

  // What the user's folder already holds stays as it is; without a demo anywhere nothing appears.
  void LeavesTheUserFolderAsItIsAfterTheFirstRun_data() {
    QTest::addColumn<QString>("existing");  // the file the user's folder holds before
    QTest::addColumn<bool>("demo_available");
    QTest::newRow("configured") << "Dravello.ini" << true;
    QTest::newRow("own demo database") << "bins_iso_demo.csv" << true;
    QTest::newRow("no demo database anywhere") << "" << false;
  }
  void LeavesTheUserFolderAsItIsAfterTheFirstRun() {
    QFETCH(QString, existing);
    QFETCH(bool, demo_available);
    Install install;
    if (demo_available) {
      WriteFile(Install::In(install.PackageDir(), kDemoDatabaseName), kPackagedDemoBytes);
    }
    QStringList before;
    if (!existing.isEmpty()) {
      QVERIFY(QDir().mkpath(install.UserDir()));
      WriteFile(QDir(install.UserDir()).filePath(existing), "the user's own\r\n");
      before = Install::Entries(install.UserDir());
    }

    const QString chosen = ChooseDataFolder(install.ProgramDir(), install.UserDir(),
                                            {install.ProgramDir(), install.PackageDir()}, kReadOnly)
                               .path;

    QCOMPARE(chosen, install.UserDir());
    QVERIFY(QFileInfo(chosen).isDir());  // made when missing
    QCOMPARE(Install::Entries(chosen), before);
    if (!existing.isEmpty()) {
      QCOMPARE(ReadFile(QDir(chosen).filePath(existing)), std::string("the user's own\r\n"));
    }
  }

  // A copy cut short (the file size limit stops it) leaves neither a partial database nor a
  // temporary file: the start-up then reports the missing database instead of loading half.
  void CopyThatFailsLeavesNoFile() {
    Install install;
    std::string big;
    while (big.size() < 256 * 1024)
      big += kDemoBytes;
    WriteFile(Install::In(install.ProgramDir(), kDemoDatabaseName), big);
    QVERIFY(QDir().mkpath(install.UserDir()));

    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{64 * 1024, 64 * 1024};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
      const QString chosen = ChooseDataFolder(install.ProgramDir(), install.UserDir(),
                                              {install.ProgramDir()}, kReadOnly)
                                 .path;
      _exit(chosen == install.UserDir() ? 0 : 1);
    }
    QVERIFY(pid > 0);
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(Install::Entries(install.UserDir()), QStringList());

    // Without the limit the same copy succeeds: the limit was what stopped it.
    ChooseDataFolder(install.ProgramDir(), install.UserDir(), {install.ProgramDir()}, kReadOnly);
    QCOMPARE(ReadFile(Install::In(install.UserDir(), kDemoDatabaseName)), big);
  }

  // Writable means a file can be made there, whoever runs the test (root writes anywhere).
  void WritableFolderIsOneAFileCanBeMadeIn_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("rwx") << 0755;
    QTest::newRow("r-x") << 0555;
    QTest::newRow("-wx") << 0355;
    QTest::newRow("rw-") << 0655;
  }
  void WritableFolderIsOneAFileCanBeMadeIn() {
    QFETCH(int, mode);
    QTemporaryDir temp;
    const QString dir = temp.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(dir));
    QCOMPARE(chmod(QFile::encodeName(dir).constData(), static_cast<mode_t>(mode)), 0);
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    const bool can_create = probe.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    probe.close();
    probe.remove();
    QCOMPARE(IsWritableFolder(dir), can_create);
    chmod(QFile::encodeName(dir).constData(), 0755);  // so the temporary folder can go
  }

  void WritableFolderIsAFolderThatExists() {
    QTemporaryDir temp;
    QVERIFY(IsWritableFolder(temp.path()));
    const QString file = temp.filePath(QStringLiteral("file"));
    WriteFile(file, "x");
    QVERIFY(!IsWritableFolder(file));
    QVERIFY(!IsWritableFolder(temp.filePath(QStringLiteral("missing"))));
  }

  // The window started on the folder chosen for a read-only program folder keeps its
  // configuration, database and save dialog there, and writes nothing beside the program.
  void WindowStartedOnTheUserFolderRunsFromIt() {
    Install install;
    WriteFile(Install::In(install.PackageDir(), kDemoDatabaseName), kDemoBytes);
    const QString chosen = ChooseDataFolder(install.ProgramDir(), install.UserDir(),
                                            DemoDatabaseFolders(install.ProgramDir()), kReadOnly)
                               .path;
    FakeServices services;
    TForm1 form(services, chosen);
    form.Timer1()->stop();
    form.show();
    const auto tick = [&form] {
      QVERIFY(QMetaObject::invokeMethod(form.Timer1(), "timeout", Qt::DirectConnection));
    };
    tick();

    QVERIFY(services.Errors().empty());
    QVERIFY(services.Messages().empty());
    QVERIFY(form.LoadedFlag());
    QVERIFY(form.Store().RecordCount() > 0);
    QCOMPARE(std::string(form.BinPage()->M_Bin()->Line(0)),
             std::string("BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;X;Y"));
    QVERIFY(ReadFile(Install::In(install.UserDir(), kConfigFileName))
                .find("Korvessa=bins_iso_demo.csv") != std::string::npos);
    QCOMPARE(Install::Entries(install.ProgramDir()), QStringList());

    DropDownList* country = form.Filter()->C_Country();
    country->SetItemIndex(country->Find("UNITED KINGDOM"));
    tick();  // enables "Filter!"
    QTest::mouseClick(form.Filter()->B_Filter(), Qt::LeftButton);
    QCOMPARE(form.Filter()->M_Filtr()->Count(), size_t{2});
    QTest::mouseClick(form.Filter()->B_Save(), Qt::LeftButton);  // the fake dialog cancels
    QCOMPARE(services.requests.size(), size_t{1});
    QCOMPARE(services.requests[0].directory, install.UserDir());
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::DataFolderTest)
#include "data_folder_test.moc"
