// The memo's line list: counting, splitting, saving and the byte round trip. (How the text is
// saved safely is tested with the text library's save routine.)
#include "app/controls/memo/memo.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "app/controls/ansi_text.h"
#include "base/errors.h"
#include "data/display_list.h"

using dravello::Memo;

namespace {

// Line() returns a view, so the bytes are copied, by length and not up to a NUL. Comparing lists
// of lines tells "no lines" from "one empty line".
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
  // The marker keeps an unreadable file from passing as an empty one, which is a valid expected
  // result in the save test.
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}

// Opening for writing alone truncates an existing file, and the QFile closes on return, so a
// reader sees the complete content. A failed check leaves just this helper, not the test that
// called it.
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
  // Gives 253 bytes: 15 lines of 16 and a last one of 13, which the final append closes. As each
  // line ends with CR LF, loading and saving must give back exactly this text.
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

// Uses memos that are never shown, since the line list works without a window. Text goes in
// through SetText, Add and Paste, and comes out through Line, Text, SaveToFile and the clipboard.
// Expected values are byte arrays, because the memo has to keep bytes and not just characters.
class MemoTest : public QObject {
  Q_OBJECT

 private slots:
  // One table for the three ways a text comes in: SetText, a file's bytes (as a dropped file
  // comes in), and the clipboard.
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
    // A CR joins just the LF directly behind it. The first CR is therefore a break of its own, CR
    // LF is the second, and an empty line lies between them.
    QTest::newRow("CR CR LF is two breaks") << QByteArray("a\r\r\nb") << L{"a", "", "b"};
    QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << L{"a", "", "b"};
    QTest::newRow("blank lines count") << QByteArray("\n\n\n") << L{"", "", ""};
    QTest::newRow("two final breaks") << QByteArray("a\r\n\r\n") << L{"a", ""};
    // The length is passed because the literal holds a NUL, at which the array would otherwise
    // end. The memo drops all from the NUL on, later lines included.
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
    // The old line must be gone afterwards: SetText replaces the lines and does not append.
    loaded.Add("old line");
    loaded.SetText(dravello::ReadFileBytes(Std(path)));
    QCOMPARE(LinesOf(loaded), lines);

    Memo pasted;
    // Each byte becomes one character for the clipboard and is mapped back by Paste, so the same
    // expected lines hold for this way in.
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
    // One call can add several lines: the text is split by the same breaks as in SetText, and a
    // final break opens no further line.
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
    // The view is built with its size, since a bare pointer would stop at the NUL of the last row
    // before Add saw it. Each call must signal once, even the one that adds three lines.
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
    // Longer than what is saved, so that any rest of the old content would show in the comparison.
    WriteAll(path, "older and longer content that must go\r\n");
    memo.SaveToFile(Std(path));
    QCOMPARE(ReadAll(path), saved);
  }

  // Every byte survives load -> save, and the widget's text -> clipboard -> another memo.
  void keepsEveryByte() {
    // The text has no NUL, CR or LF within a line, as these would not come back unchanged from the
    // line list.
    const QByteArray text = AllLineBytes();
    QTemporaryDir dir;
    const QString in = dir.filePath("in.csv");
    const QString out = dir.filePath("out.csv");
    WriteAll(in, text);
    Memo memo;
    memo.SetText(dravello::ReadFileBytes(Std(in)));
    memo.SaveToFile(Std(out));
    QCOMPARE(ReadAll(out), text);

    // On this way the bytes become Unicode characters and the breaks are rewritten. The result is
    // equal only if each byte has a character of its own that maps back to it.
    memo.SelectAll();
    memo.Copy();
    Memo other;
    other.Paste();
    QCOMPARE(QByteArray::fromStdString(other.Text()), text);

    // Checks the mapping directly for all 256 values, including the three that the text above had
    // to leave out.
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<unsigned char>(b);
      QCOMPARE(static_cast<unsigned char>(dravello::QCharToAnsi(dravello::AnsiToQChar(byte))),
               byte);
    }
  }

  // A file that cannot be read gives no text: the memo keeps its lines and signals nothing.
  void unreadableFileLeavesTheLinesAsTheyWere_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // The reasons are the words that strerror gives on Linux for a missing file and for a
    // directory.
    QTest::newRow("missing file") << "missing.csv"
                                  << "No such file or directory";
    QTest::newRow("directory") << "folder"
                               << "Is a directory";
  }
  void unreadableFileLeavesTheLinesAsTheyWere() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const std::string path = Std(dir.filePath(name));
    Memo memo;
    memo.SetText("was here\r\n");
    QSignalSpy spy(&memo, &Memo::changed);
    try {
      // The file is read before SetText is entered, so the exception leaves the memo untouched.
      // That is why the old line is still there and the spy has counted nothing.
      memo.SetText(dravello::ReadFileBytes(path));
      QFAIL("no error");
    } catch (const dravello::FileOpenError& e) {
      QCOMPARE(QString::fromStdString(e.what()),
               QString::fromStdString("Cannot open file \"" + path + "\". ") + reason);
    }
    QCOMPARE(LinesOf(memo), QList<QByteArray>{"was here"});
    QCOMPARE(spy.count(), 0);
  }
};

QTEST_MAIN(MemoTest)
#include "memo_test.moc"
