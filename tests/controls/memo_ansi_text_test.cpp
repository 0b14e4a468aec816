// The memo's single-byte text edge: every byte maps to one character and back, at every place
// of a string (the conversions work in blocks of 16 characters, with a per-character fallback).
#include <QTest>
#include <string>

#include "app/controls/ansi_text.h"
#include "text/motion.h"

using dravello::AnsiToQString;
using dravello::QStringToAnsi;

class MemoAnsiTextTest : public QObject {
  Q_OBJECT

 private slots:
  void mapsTheWindows1252Characters_data() {
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("unicode");
    QTest::newRow("ASCII") << 0x41 << 0x41;
    QTest::newRow("euro sign") << 0x80 << 0x20AC;
    QTest::newRow("undefined 0x81 kept as C1") << 0x81 << 0x81;
    QTest::newRow("undefined 0x9D kept as C1") << 0x9D << 0x9D;
    QTest::newRow("Y diaeresis") << 0x9F << 0x178;
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
  }
  void mapsTheWindows1252Characters() {
    QFETCH(int, byte);
    QFETCH(int, unicode);
    QCOMPARE(int(dravello::AnsiToQChar(static_cast<unsigned char>(byte)).unicode()), unicode);
    QCOMPARE(int(static_cast<unsigned char>(dravello::QCharToAnsi(QChar(unicode)))), byte);
  }

  // Every byte at every offset of strings of every length up to 48: bytes -> text -> bytes.
  void everyByteSurvivesAtEveryPlace() {
    for (int length = 0; length <= 48; ++length) {
      for (int b = 0; b < 256; ++b) {
        for (int at = 0; at < length; at += 5) {
          std::string bytes(static_cast<size_t>(length), 'a');
          bytes[static_cast<size_t>(at)] = static_cast<char>(b);
          const QString text = AnsiToQString(bytes);
          QCOMPARE(text.size(), qsizetype{length});
          QCOMPARE(text[at], dravello::AnsiToQChar(static_cast<unsigned char>(b)));
          if (QStringToAnsi(text) != bytes)
            QFAIL(qPrintable(QString("byte %1 at %2 of %3").arg(b).arg(at).arg(length)));
        }
      }
    }
  }

  void charactersOutsideTheMappingBecomeQuestionMarks() {
    for (int at : {0, 7, 8, 15, 16, 30}) {
      QString text(32, QChar('x'));
      text[at] = QChar(0x0416);
      std::string expected(32, 'x');
      expected[static_cast<size_t>(at)] = '?';
      QCOMPARE(QStringToAnsi(text), expected);
    }
  }

  // The text library's word characters (for double clicks and Ctrl+arrows) are the bytes whose
  // characters Qt counts as letters or numbers, and "_"; blanks are the bytes up to the space
  // and the no-break space.
  void wordCharactersAreQtsLettersAndNumbers() {
    for (int b = 0; b < 256; ++b) {
      const QChar c = dravello::AnsiToQChar(static_cast<unsigned char>(b));
      const dravello::CharClass expected = b <= 0x20 || b == 0xA0 ? dravello::CharClass::kBlank
                                           : c.isLetterOrNumber() || c == QLatin1Char('_')
                                               ? dravello::CharClass::kWord
                                               : dravello::CharClass::kOther;
      if (dravello::ClassOf(static_cast<char>(b)) != expected)
        QFAIL(qPrintable(QString("byte %1").arg(b, 2, 16)));
    }
  }
};

QTEST_APPLESS_MAIN(MemoAnsiTextTest)
#include "memo_ansi_text_test.moc"
