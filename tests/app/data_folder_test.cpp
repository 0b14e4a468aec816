// The folder the program keeps its configuration and database in: its own where that folder holds
// Dravello.ini or can be written, else the user's data folder with a copy of the demo database;
// and the real window started on the folder chosen.
#include "app/platform/data_folder.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QtTest>
#include <functional>

#include "app/pages/bin_database_page.h"
#include "app/pages/filter_page.h"
#include "app_test_support.h"
#include "support/faults.h"

namespace dravello::testing {
namespace {

const std::string kDemoBytes = std::string(kFixtureDatabase);
const std::string kPackagedDemoBytes =
    std::string(kFixtureDatabase) + "600000;PACKAGED;BANK P;DEBIT;;FRANCE;FR;FRA;250;;\r\n";

const auto kReadOnly = [](const QString&) { return false; };
const auto kWritable = [](const QString&) { return true; };

// Windows leaves a program folder it cannot write (Program Files) for the user's folder even
// with Dravello.ini there: what lies there belongs to an installed program.
#if defined(_WIN32)
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

// A folder as the messages name it.
QString Native(const QString& path) {
  return QDir::toNativeSeparators(path);
}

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

#if !defined(_WIN32)
// What a forked child said: its exit status and the text it wrote.
struct ChildAnswer {
  int status = -1;
  std::string text;
};

// Runs body in a forked child, as the user "nobody" when as_user is set and the test runs as
// root (a test run by another user stays that user), and returns what body returned.
ChildAnswer RunInChild(bool as_user, const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    if (as_user && !GiveUpRoot()) _exit(3);
    const std::string text = body();
    const bool written =
        write(pipe_ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    _exit(written ? 0 : 4);
  }
  close(pipe_ends[1]);
  ChildAnswer answer;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    answer.text.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    answer.status = WEXITSTATUS(status);
  }
  return answer;
}

void ChangeOwner(const QString& path, uid_t user, gid_t group) {
  QCOMPARE(chown(QFile::encodeName(path).constData(), user, group), 0);
}
void ChangeMode(const QString& path, mode_t mode) {
  QCOMPARE(chmod(QFile::encodeName(path).constData(), mode), 0);
}
#endif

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
    QTest::newRow("read-only, configured") << true << false << kOnWindows;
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
    // The configuration beside the program goes with the demo database.
    QStringList copied = {QString::fromLatin1(kDemoDatabaseName)};
    if (ini_beside) copied.prepend(QString::fromLatin1(kConfigFileName));
    QCOMPARE(Install::Entries(chosen), copied);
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
    const QString installed_bin = QDir::cleanPath(DRAVELLO_EXPECTED_DATA_DIR "/../bin");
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

#if defined(_WIN32)
    {
      const FullDiskAt full(64 * 1024);  // the platform layer's limit: Windows has no rlimit
      QCOMPARE(ChooseDataFolder(install.ProgramDir(), install.UserDir(), {install.ProgramDir()},
                                kReadOnly)
                   .path,
               install.UserDir());
    }
#else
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
#endif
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

  // The rule, whoever runs the program: its own folder only when Dravello.ini is there, or the
  // demo database is there and the folder can be written; otherwise the user's, for root too
  // (root can write /usr/bin, but an installed program's folder is nobody's data folder). The
  // folder's permissions and the identity are real: "user" rows run as nobody when the test runs
  // as root.
  void DataFolderRuleForEveryIdentity_data() {
    QTest::addColumn<bool>("as_root");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("ini_beside");
    QTest::addColumn<bool>("demo_beside");
    QTest::addColumn<bool>("user_folder");
    QTest::newRow("root, installed program") << true << true << false << false << true;
    QTest::newRow("root, demo beside") << true << true << false << true << false;
    QTest::newRow("root, configured") << true << true << true << false << false;
    QTest::newRow("root, both beside") << true << true << true << true << false;
    QTest::newRow("user, unpacked into a writable folder")
        << false << true << false << false << true;
    QTest::newRow("user, writable, demo beside") << false << true << false << true << false;
    QTest::newRow("user, writable, configured") << false << true << true << false << false;
    QTest::newRow("user, read-only, nothing beside") << false << false << false << false << true;
    QTest::newRow("user, read-only, demo beside") << false << false << false << true << true;
    QTest::newRow("user, read-only, configured") << false << false << true << false << false;
  }
  void DataFolderRuleForEveryIdentity() {
#if defined(_WIN32)
    QSKIP(
        "Windows has no fork, no user to become and no permission bits; the rule's Windows form "
        "is ChoosesTheProgramFolderUnlessItCannotServe's");
#else
    QFETCH(bool, as_root);
    QFETCH(bool, writable);
    QFETCH(bool, ini_beside);
    QFETCH(bool, demo_beside);
    QFETCH(bool, user_folder);
    const bool test_is_root = geteuid() == 0;
    if (as_root && !test_is_root) QSKIP("needs root");
    Install install;
    const QString program = install.ProgramDir();
    const QString home = QFileInfo(install.UserDir() + "/../../..").absoluteFilePath();
    WriteFile(Install::In(install.PackageDir(), kDemoDatabaseName), kPackagedDemoBytes);
    WriteFile(Install::In(install.PackageDir(), kConfigFileName), "[BASE]\r\nshipped\r\n");
    if (demo_beside) WriteFile(Install::In(program, kDemoDatabaseName), kDemoBytes);
    if (ini_beside) WriteFile(Install::In(program, kConfigFileName), "[BASE]\r\n");
    QVERIFY(QDir().mkpath(home));
    // Every folder may be searched; the program's is writable for the user or only for root.
    const QString top = QFileInfo(install.PackageDir() + "/../..").absoluteFilePath();
    ChangeMode(top, 0755);
    if (!as_root && test_is_root) {
      ChangeOwner(home, 65534, 65534);
      if (writable) ChangeOwner(program, 65534, 65534);
    } else if (!writable) {
      ChangeMode(program, 0555);
    }
    const QStringList program_before = Install::Entries(program);

    const ChildAnswer answer = RunInChild(!as_root, [&] {
      const DataFolder folder =
          ChooseDataFolder(program, install.UserDir(), {install.PackageDir()});
      return (folder.path + "|" + (folder.beside_program ? "beside" : "apart") + "|" +
              folder.copy_error)
          .toStdString();
    });
    ChangeMode(program, 0755);

    QCOMPARE(answer.status, 0);
    QCOMPARE(Install::Entries(program), program_before);
    if (!user_folder) {
      QCOMPARE(QString::fromStdString(answer.text), program + "|beside|");
      QVERIFY(!QFileInfo::exists(install.UserDir()));
      return;
    }
    QCOMPARE(QString::fromStdString(answer.text), install.UserDir() + "|apart|");
    QCOMPARE(Install::Entries(install.UserDir()),
             (QStringList{QString::fromLatin1(kConfigFileName),
                          QString::fromLatin1(kDemoDatabaseName)}));
    QCOMPARE(ReadFile(Install::In(install.UserDir(), kDemoDatabaseName)), kPackagedDemoBytes);
    QCOMPARE(ReadFile(Install::In(install.UserDir(), kConfigFileName)),
             std::string("[BASE]\r\nshipped\r\n"));
#endif
  }

  // A first run in the user's folder whose copy fails (the home folder is full) says so, with the
  // folder and the system's reason, ends, and writes nothing: the next start copies again. A
  // configuration that does not fit takes its demo database with it.
  void FirstRunCopyThatFailsSaysWhy_data() {
    QTest::addColumn<size_t>("demo_size");
    QTest::addColumn<size_t>("ini_size");
    QTest::addColumn<QString>("failed");
    QTest::newRow("demo database") << size_t{256 * 1024} << size_t{100} << "demo database";
    QTest::newRow("configuration") << size_t{1024} << size_t{256 * 1024} << "configuration";
  }
  void FirstRunCopyThatFailsSaysWhy() {
    QFETCH(size_t, demo_size);
    QFETCH(size_t, ini_size);
    QFETCH(QString, failed);
    Install install;
    std::string demo = kDemoBytes;
    while (demo.size() < demo_size)
      demo += kFixtureDatabase + std::string(kFixtureDatabase).find('\n') + 1;
    WriteFile(Install::In(install.PackageDir(), kDemoDatabaseName), demo);
    const std::string ini =
        "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n;" + std::string(ini_size, 'x') + "\r\n";
    WriteFile(Install::In(install.PackageDir(), kConfigFileName), ini);

#if defined(_WIN32)
    struct {
      int status = 0;
      std::string text;
    } answer;
    {
      const FullDiskAt full(64 * 1024);  // the platform layer's limit: Windows has no rlimit
      answer.text = ChooseDataFolder(install.ProgramDir(), install.UserDir(),
                                     {install.PackageDir()}, kReadOnly)
                        .copy_error.toStdString();
    }
#else
    const ChildAnswer answer = RunInChild(false, [&] {
      LimitFileSize(64 * 1024);
      return ChooseDataFolder(install.ProgramDir(), install.UserDir(), {install.PackageDir()},
                              kReadOnly)
          .copy_error.toStdString();
    });
#endif
    QCOMPARE(answer.status, 0);
    const QString source = Install::In(
        install.PackageDir(), failed == "demo database" ? kDemoDatabaseName : kConfigFileName);
    QCOMPARE(QString::fromStdString(answer.text),
             "Cannot copy the " + failed + " \"" + Native(source) + "\" to the folder \"" +
                 Native(install.UserDir()) + "\". File too large");
    QCOMPARE(Install::Entries(install.UserDir()), QStringList());

    FakeServices services;
    TForm1 form(services,
                DataFolder{install.UserDir(), false, QString::fromStdString(answer.text)});
    form.Timer1()->stop();
    form.show();
    QVERIFY(QMetaObject::invokeMethod(form.Timer1(), "timeout", Qt::DirectConnection));
    QCOMPARE(services.calls.size(), size_t{2});
    QCOMPARE(services.calls[0].text, QString::fromStdString(answer.text));
    QVERIFY(services.calls[1].kind == FakeServices::Kind::kExit);
    QCOMPARE(services.calls[1].code, 0);
    QVERIFY(!form.isVisible());
    QCOMPARE(Install::Entries(install.UserDir()), QStringList());

    // With room again the next start copies both.
    const DataFolder again = ChooseDataFolder(install.ProgramDir(), install.UserDir(),
                                              {install.PackageDir()}, kReadOnly);
    QCOMPARE(again.copy_error, QString());
    QCOMPARE(ReadFile(Install::In(install.UserDir(), kDemoDatabaseName)), demo);
    QCOMPARE(ReadFile(Install::In(install.UserDir(), kConfigFileName)), ini);
  }

  // Root run with another user's home (su without -, sudo -E): what that user planted in the data
  // folder is neither followed nor read nor written. The message names it, the program ends, and
  // no file appears or changes anywhere.
  void WhatAnotherUserPlantedIsNeitherFollowedNorWritten_data() {
    QTest::addColumn<QString>("plant");
    QTest::addColumn<QString>("refused");  // what the message names, in the user's folder
    QTest::newRow("dangling links, first run") << "dangling links"
                                               << "The link \"%1/bins_iso_demo.csv\"";
    QTest::newRow("link to a private file") << "private link"
                                            << "The link \"%1/Dravello.ini\"";
    QTest::newRow("folder of another user") << "folder"
                                            << "The folder \"%1\"";
    QTest::newRow("link as the eight-digit table") << "table link"
                                                   << "The link \"%1/bins_iso_demo.8.csv\"";
  }
  void WhatAnotherUserPlantedIsNeitherFollowedNorWritten() {
#if defined(_WIN32)
    QSKIP(
        "Windows has no owners of POSIX form nor symbolic links a user plants; the data folder "
        "there is the user's own");
#else
    QFETCH(QString, plant);
    QFETCH(QString, refused);
    if (geteuid() != 0) QSKIP("giving files to another user needs root");
    Install install;
    WriteFile(Install::In(install.PackageDir(), kDemoDatabaseName), kDemoBytes);
    WriteFile(Install::In(install.PackageDir(), kConfigFileName),
              "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n");
    const QString user_dir = install.UserDir();
    QVERIFY(QDir().mkpath(user_dir));
    const QString root_only = install.ProgramDir() + QStringLiteral("/root-only");
    QVERIFY(QDir().mkpath(root_only));
    ChangeMode(root_only, 0700);
    const QString secret = root_only + QStringLiteral("/secret");
    WriteFile(secret, "secret\n");
    ChangeMode(secret, 0600);
    const auto plant_link = [&](const char* name, const QString& target) {
      const QByteArray link = QFile::encodeName(Install::In(user_dir, name));
      QCOMPARE(symlink(QFile::encodeName(target).constData(), link.constData()), 0);
      QCOMPARE(lchown(link.constData(), 65534, 65534), 0);
    };
    if (plant == "dangling links") {
      plant_link(kDemoDatabaseName, root_only + QStringLiteral("/made.csv"));
      plant_link(kConfigFileName, root_only + QStringLiteral("/made.ini"));
    } else if (plant == "private link") {
      WriteFile(Install::In(user_dir, kDemoDatabaseName), kDemoBytes);
      plant_link(kConfigFileName, secret);
    } else if (plant == "table link") {
      WriteFile(Install::In(user_dir, kDemoDatabaseName), kDemoBytes);
      WriteFile(Install::In(user_dir, kConfigFileName), "[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n");
      plant_link("bins_iso_demo.8.csv", secret);
    } else {
      ChangeOwner(user_dir, 65534, 65534);
    }
    const QStringList user_before = Install::Entries(user_dir);

    const DataFolder folder =
        ChooseDataFolder(install.ProgramDir(), user_dir, {install.PackageDir()}, kReadOnly);
    QCOMPARE(folder.path, user_dir);
    FakeServices services;
    TForm1 form(services, folder);
    form.Timer1()->stop();
    form.show();
    QVERIFY(QMetaObject::invokeMethod(form.Timer1(), "timeout", Qt::DirectConnection));
    QCOMPARE(services.calls.size(), size_t{2});
    const QString message = services.calls[0].text;
    QVERIFY2(message.contains(refused.arg(user_dir) + QStringLiteral(" belongs to another user")),
             qPrintable(message));
    QVERIFY(services.calls[1].kind == FakeServices::Kind::kExit);
    QVERIFY(!form.LoadedFlag());
    QCOMPARE(Install::Entries(user_dir), user_before);
    QCOMPARE(Install::Entries(root_only), QStringList{QStringLiteral("secret")});
    QCOMPARE(ReadFile(secret), std::string("secret\n"));
#endif
  }

  // Beside the program the missing-database message stays as users know it; in the user's folder
  // it names that folder, where the database must go.
  void MissingDatabaseMessageNamesTheFolder_data() {
    QTest::addColumn<bool>("beside_program");
    QTest::newRow("beside the program") << true;
    QTest::newRow("the user's folder") << false;
  }
  void MissingDatabaseMessageNamesTheFolder() {
    QFETCH(bool, beside_program);
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("Dravello.ini")), "[BASE]\r\nKorvessa=gone.csv\r\n");
    FakeServices services;
    TForm1 form(services, DataFolder{dir.path(), beside_program, QString()});
    form.Timer1()->stop();
    form.show();
    QVERIFY(QMetaObject::invokeMethod(form.Timer1(), "timeout", Qt::DirectConnection));
    QCOMPARE(services.Messages(),
             std::vector<QString>{
                 beside_program
                     ? QStringLiteral(
                           "BIN database files must be in the same directory with Dravello.exe!")
                     : "BIN database files must be in the folder \"" + Native(dir.path()) + "\"!"});
    QCOMPARE(services.calls.back().code, 0);
    QVERIFY(services.calls.back().kind == FakeServices::Kind::kExit);
  }

  // An installed program's first run copies the demo database and the configuration made for it
  // into the user's folder, and the Filter page then offers the demo's own brands and card types.
  void FirstRunWithTheShippedConfigurationListsTheDemosBrands() {
    Install install;
    const std::string shipped = ReadFile(QStringLiteral(DRAVELLO_SHIPPED_CONFIG));
    QVERIFY(!shipped.empty());
    WriteFile(Install::In(install.PackageDir(), kDemoDatabaseName),
              ReadFile(QStringLiteral(DRAVELLO_DEMO_DATABASE)));
    WriteFile(Install::In(install.PackageDir(), kConfigFileName), shipped);
    const DataFolder folder =
        ChooseDataFolder(install.ProgramDir(), install.UserDir(),
                         DemoDatabaseFolders(install.ProgramDir()), kReadOnly);
    QCOMPARE(folder.path, install.UserDir());
    QCOMPARE(ReadFile(Install::In(folder.path, kConfigFileName)), shipped);

    FakeServices services;
    TForm1 form(services, folder);
    form.Timer1()->stop();
    form.show();
    QVERIFY(QMetaObject::invokeMethod(form.Timer1(), "timeout", Qt::DirectConnection));
    QVERIFY(services.calls.empty());
    QVERIFY(form.LoadedFlag());
    const DropDownList* brands = form.Filter()->C_CardName();
    QVERIFY(brands->Count() > 10);
    QCOMPARE(brands->Entry(0), std::string("All"));
    QCOMPARE(brands->Text(), std::string("All"));
    QVERIFY(brands->Find("AMERICAN EXPRESS") > 0);
    QVERIFY(brands->Find("VISA") > 0);
    QVERIFY(form.Filter()->C_Type1()->Count() > 1);
    QVERIFY(form.Filter()->C_Type2()->Count() > 1);
    // Read, not written: the copy stays as shipped.
    QCOMPARE(ReadFile(Install::In(folder.path, kConfigFileName)), shipped);
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::DataFolderTest)
#include "data_folder_test.moc"
