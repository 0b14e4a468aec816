// The memo's line list: counting, splitting, saving and the byte round trip.
#include "app/controls/memo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "support/faults.h"
#include "app/controls/ansi_text.h"
#include "data/errors.h"

using dravello::Memo;

namespace {

QList<QByteArray> LinesOf(const Memo& memo) {
  QList<QByteArray> out;
  for (size_t i = 0; i < memo.Count(); ++i) {
    const std::string_view line = memo.Line(i);
    out.append(QByteArray(line.data(), static_cast<qsizetype>(line.size())));
  }
  return out;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

std::string Std(const QString& s) {
  return QFile::encodeName(s).toStdString();
}

// Every byte but the three that end lines or the text, spread over lines of 16.
QByteArray AllLineBytes() {
  QByteArray text;
  int in_line = 0;
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    text.append(static_cast<char>(b));
    if (++in_line == 16) {
      text.append("\r\n");
      in_line = 0;
    }
  }
  text.append("\r\n");
  return text;
}

}  // namespace

class MemoTest : public QObject {
  Q_OBJECT

 private slots:
  // One table for the three ways a text comes in: SetText, LoadFromFile, and the clipboard.
  void splitsTextIntoLines_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    QTest::newRow("empty text counts 0") << QByteArray() << L{};
    QTest::newRow("one empty line counts 1") << QByteArray("\r\n") << L{""};
    QTest::newRow("no final break") << QByteArray("abc") << L{"abc"};
    QTest::newRow("final break adds no line") << QByteArray("abc\r\n") << L{"abc"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\nc") << L{"a", "b", "c"};
    QTest::newRow("lone LF") << QByteArray("a\nb\n") << L{"a", "b"};
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << L{"a", "b"};
    QTest::newRow("CR CR LF is two breaks") << QByteArray("a\r\r\nb") << L{"a", "", "b"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << L{"a", "", "b"};
    QTest::newRow("blank lines count") << QByteArray("\n\n\n") << L{"", "", ""};
    QTest::newRow("two final breaks") << QByteArray("a\r\n\r\n") << L{"a", ""};
    QTest::newRow("NUL ends the text") << QByteArray("ab\0cd\r\nef", 9) << L{"ab"};
    QTest::newRow("NUL first") << QByteArray("\0abc\r\n", 6) << L{};
    QTest::newRow("NUL after a break") << QByteArray("ab\r\n\0cd", 7) << L{"ab"};
    QTest::newRow("blanks and tabs kept") << QByteArray(" x;y \t\r\n\tz ") << L{" x;y \t", "\tz "};
  }
  void splitsTextIntoLines() {
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, lines);
    Memo set;
    set.SetText(text.toStdString());
    QCOMPARE(set.Count(), static_cast<size_t>(lines.size()));
    QCOMPARE(LinesOf(set), lines);

    QTemporaryDir dir;
    const QString path = dir.filePath("in.csv");
    WriteAll(path, text);
    Memo loaded;
    loaded.Add("old line");
    loaded.LoadFromFile(Std(path));
    QCOMPARE(LinesOf(loaded), lines);

    Memo pasted;
    QGuiApplication::clipboard()->setText(dravello::AnsiToQString(text.toStdString()));
    pasted.Paste();
    QCOMPARE(LinesOf(pasted), lines);
  }

  void addsLinesAtTheEnd_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QByteArray>>("adds");
    QTest::addColumn<QList<QByteArray>>("lines");
    using L = QList<QByteArray>;
    QTest::newRow("one empty line, as M_Found starts") << QByteArray() << L{""} << L{""};
    QTest::newRow("two adds") << QByteArray() << L{"a", ""} << L{"a", ""};
    QTest::newRow("after a text without final break")
        << QByteArray("abc") << L{"d"} << L{"abc", "d"};
    QTest::newRow("after a text with final break")
        << QByteArray("abc\r\n") << L{"d"} << L{"abc", "d"};
    QTest::newRow("breaks inside start new lines")
        << QByteArray() << L{"a\r\nb\nc"} << L{"a", "b", "c"};
    QTest::newRow("a break at the end adds nothing more") << QByteArray() << L{"a\r\n"} << L{"a"};
    QTest::newRow("a lone break is an empty line") << QByteArray() << L{"\r\n"} << L{""};
    QTest::newRow("NUL ends the line") << QByteArray() << L{QByteArray("x\0y", 3)} << L{"x"};
  }
  void addsLinesAtTheEnd() {
    QFETCH(QByteArray, before);
    QFETCH(QList<QByteArray>, adds);
    QFETCH(QList<QByteArray>, lines);
    Memo memo;
    memo.SetText(before.toStdString());
    QSignalSpy spy(&memo, &Memo::changed);
    for (const QByteArray& add : adds)
      memo.Add(std::string_view(add.constData(), add.size()));
    QCOMPARE(LinesOf(memo), lines);
    QCOMPARE(spy.count(), adds.size());
  }

  void clearEmptiesTheList() {
    Memo memo;
    memo.SetText("a\r\nb\r\n");
    QSignalSpy spy(&memo, &Memo::changed);
    memo.Clear();
    QCOMPARE(memo.Count(), size_t{0});
    QCOMPARE(memo.Text(), std::string());
    QCOMPARE(spy.count(), 1);
  }

  void textAndSaveEndEveryLineWithCrLf_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("one empty line") << QByteArray("\n") << QByteArray("\r\n");
    QTest::newRow("last line without break") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR breaks") << QByteArray("a\r\rb\r") << QByteArray("a\r\n\r\nb\r\n");
  }
  void textAndSaveEndEveryLineWithCrLf() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, saved);
    Memo memo;
    memo.SetText(text.toStdString());
    QCOMPARE(QByteArray::fromStdString(memo.Text()), saved);
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    WriteAll(path, "older and longer content that must go\r\n");
    memo.SaveToFile(Std(path));
    QCOMPARE(ReadAll(path), saved);
  }

  // Every byte survives load -> save, and the widget's text -> clipboard -> another memo.
  void keepsEveryByte() {
    const QByteArray text = AllLineBytes();
    QTemporaryDir dir;
    const QString in = dir.filePath("in.csv");
    const QString out = dir.filePath("out.csv");
    WriteAll(in, text);
    Memo memo;
    memo.LoadFromFile(Std(in));
    memo.SaveToFile(Std(out));
    QCOMPARE(ReadAll(out), text);

    memo.SelectAll();
    memo.Copy();
    Memo other;
    other.Paste();
    QCOMPARE(QByteArray::fromStdString(other.Text()), text);

    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      QCOMPARE(static_cast<unsigned char>(dravello::QCharToAnsi(dravello::AnsiToQChar(byte))),
               byte);
    }
  }

  void loadFailureLeavesTheListEmpty_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing.csv"
                                  << "No such file or directory";
    QTest::newRow("directory") << "folder"
                               << "Is a directory";
  }
  void loadFailureLeavesTheListEmpty() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const std::string path = Std(dir.filePath(name));
    Memo memo;
    memo.SetText("was here\r\n");
    QSignalSpy spy(&memo, &Memo::changed);
    try {
      memo.LoadFromFile(path);
      QFAIL("no error");
    } catch (const dravello::FileOpenError& e) {
      QCOMPARE(QString::fromStdString(e.what()),
               QString::fromStdString("Cannot open file \"" + path + "\". ") + reason);
    }
    QCOMPARE(memo.Count(), size_t{0});
    QCOMPARE(spy.count(), 1);
  }

  void saveFailureKeepsTheLines_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("folder that does not exist") << "no/such/folder/out.csv";
    QTest::newRow("path is a folder") << "folder";
  }
  void saveFailureKeepsTheLines() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const std::string path = Std(dir.filePath(name));
    Memo memo;
    memo.SetText("one\r\ntwo\r\n");
    try {
      memo.SaveToFile(path);
      QFAIL("no error");
    } catch (const dravello::FileCreateError& e) {
      const std::string message = e.what();
      const std::string head = "Cannot create file \"" + path + "\". ";
      QVERIFY2(message.rfind(head, 0) == 0, message.c_str());
      QVERIFY2(message.size() > head.size(), "no reason given");
    }
    QCOMPARE(LinesOf(memo), (QList<QByteArray>{"one", "two"}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
  }

  // A full disk (a file size limit) fails the save with the system's reason and leaves the old
  // file exactly as it was: in the last write of a small save, which a buffered writer would
  // only try at its commit, and in the middle of a large write.
  void saveOnAFullDiskKeepsTheOldFile_data() {
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("limit");
    QTest::newRow("29 lines") << 29 << 1000;
    QTest::newRow("large save cut mid-line") << 40000 << 1000000;
  }
  void saveOnAFullDiskKeepsTheOldFile() {
    QFETCH(int, lines);
    QFETCH(int, limit);
    QTemporaryDir dir;
    const QString path = dir.filePath("old.csv");
    const QByteArray old_content = "old content\r\n";
    WriteAll(path, old_content);
    std::string text;
    for (int i = 0; i < lines; ++i)
      text += "400000;VISA;BANK A;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;\r\n";
    Memo memo;
    memo.SetText(text);
    std::string message = "no error";
    {
      dravello::testing::FullDiskAt full(static_cast<size_t>(limit));
      try {
        memo.SaveToFile(Std(path));
      } catch (const dravello::FileCreateError& e) {
        message = e.what();
      }
    }
    QCOMPARE(QString::fromStdString(message),
             QString::fromStdString("Cannot create file \"" + Std(path) + "\". File too large"));
    QCOMPARE(ReadAll(path), old_content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("old.csv")});
    QCOMPARE(memo.Count(), static_cast<size_t>(lines));
  }

  // A pipe (or a device) takes the text directly; a finished copy renamed over it would put a
  // plain file in its place.
  void saveToAPipeWritesThroughIt() {
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe"));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    const int reader = open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    Memo memo;
    memo.SetText("one\r\ntwo");
    memo.SaveToFile(fifo.toStdString());
    char buffer[64];
    const ssize_t n = read(reader, buffer, sizeof buffer);
    close(reader);
    QCOMPARE(QByteArray(buffer, n > 0 ? static_cast<qsizetype>(n) : 0),
             QByteArray("one\r\ntwo\r\n"));
    struct stat info;
    QCOMPARE(stat(fifo.constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
  }
};

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
