// The configuration file: profile-file reading rules, in-place writes, and write failures.
#include "config/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <string>

#include "support/faults.h"

using dravello::IniFile;
using dravello::IniWriteError;

namespace {

QByteArray Bytes(const std::string& s) {
  return QByteArray::fromStdString(s);
}

}  // namespace

class IniFileTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  std::string Path(const char* name = "Dravello.ini") const {
    return QDir(dir_.path()).filePath(QString::fromLatin1(name)).toStdString();
  }
  static void Put(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
  }
  static QByteArray Get(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
  }
  // The names in the test directory other than the configuration file itself.
  QStringList Strays() const {
    QStringList names =
        QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral("Dravello.ini"));
    return names;
  }

 private slots:
  void init() {
    QVERIFY(dir_.isValid());
    QDir d(dir_.path());
    for (const QString& n : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
      d.remove(n);
    // A folder a failed test left in the file's place.
    QDir(d.filePath(QStringLiteral("Dravello.ini"))).removeRecursively();
  }

  void ReadString_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray base = "[BASE]\r\nKorvessa=bins.csv\r\n";
    QTest::newRow("exact") << base << QByteArray("BASE") << QByteArray("Korvessa")
                           << QByteArray("bins.csv");
    QTest::newRow("names ignore case")
        << base << QByteArray("base") << QByteArray("KORVESSA") << QByteArray("bins.csv");
    QTest::newRow("file names ignore case")
        << QByteArray("[bAsE]\r\nkORVESSA=x\r\n") << QByteArray("BASE") << QByteArray("Korvessa")
        << QByteArray("x");
    QTest::newRow("blanks around key and value")
        << QByteArray("[BASE]\r\n  Korvessa \t=  \tbins.csv \t \r\n") << QByteArray("BASE")
        << QByteArray("Korvessa") << QByteArray("bins.csv");
    QTest::newRow("blanks inside the value kept")
        << QByteArray("[A]\r\nk= a  b \r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("a  b");
    QTest::newRow("blanks around the section name")
        << QByteArray("  [ BASE ]  \r\nKorvessa=x\r\n") << QByteArray("BASE")
        << QByteArray("Korvessa") << QByteArray("x");
    QTest::newRow("double quotes dropped")
        << QByteArray("[A]\r\nk=\"  two words  \"\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("  two words  ");
    QTest::newRow("single quotes dropped") << QByteArray("[A]\r\nk= 'x;y' \r\n") << QByteArray("A")
                                           << QByteArray("k") << QByteArray("x;y");
    QTest::newRow("unmatched quotes kept") << QByteArray("[A]\r\nk=\"abc'\r\n") << QByteArray("A")
                                           << QByteArray("k") << QByteArray("\"abc'");
    QTest::newRow("lone quote kept")
        << QByteArray("[A]\r\nk=\"\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("\"");
    QTest::newRow("empty quotes give empty")
        << QByteArray("[A]\r\nk=''\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("");
    QTest::newRow("empty value is not the default")
        << QByteArray("[A]\r\nk=\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("");
    QTest::newRow("value holds = and ;") << QByteArray("[A]\r\nk=a=b ; c\r\n") << QByteArray("A")
                                         << QByteArray("k") << QByteArray("a=b ; c");
    QTest::newRow("first of duplicate keys")
        << QByteArray("[A]\r\nk=first\r\nK=second\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("first");
    QTest::newRow("first of duplicate sections")
        << QByteArray("[A]\r\nj=1\r\n[B]\r\n[a]\r\nk=late\r\n") << QByteArray("A")
        << QByteArray("k") << QByteArray("<def>");
    QTest::newRow("comment line is no key")
        << QByteArray("[A]\r\n;k=commented\r\n  ; k=also\r\nk=real\r\n") << QByteArray("A")
        << QByteArray("k") << QByteArray("real");
    QTest::newRow("key of another section not seen")
        << QByteArray("[A]\r\nk=a\r\n[B]\r\nj=b\r\n") << QByteArray("B") << QByteArray("k")
        << QByteArray("<def>");
    QTest::newRow("key before any section not seen")
        << QByteArray("k=stray\r\n[A]\r\nj=1\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("<def>");
    QTest::newRow("line without = is no key")
        << QByteArray("[A]\r\nk\r\n") << QByteArray("A") << QByteArray("k") << QByteArray("<def>");
    QTest::newRow("unclosed bracket opens no section")
        << QByteArray("[A]\r\n[B\r\nk=in A\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("in A");
    QTest::newRow("missing section")
        << base << QByteArray("BRANDS") << QByteArray("Korvessa") << QByteArray("<def>");
    QTest::newRow("missing key") << base << QByteArray("BASE") << QByteArray("Other")
                                 << QByteArray("<def>");
    QTest::newRow("empty file") << QByteArray() << QByteArray("BASE") << QByteArray("Korvessa")
                                << QByteArray("<def>");
    QTest::newRow("LF line breaks") << QByteArray("[A]\nk=1\n[B]\nk=2\n") << QByteArray("B")
                                    << QByteArray("k") << QByteArray("2");
    QTest::newRow("CR line breaks") << QByteArray("[A]\rk=1\r[B]\rk=2\r") << QByteArray("B")
                                    << QByteArray("k") << QByteArray("2");
    QTest::newRow("last line without break")
        << QByteArray("[A]\r\nk=end") << QByteArray("A") << QByteArray("k") << QByteArray("end");
    QTest::newRow("single-byte text kept")
        << QByteArray("[A]\r\nk=Caf\xE9 \x80\r\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("Caf\xE9 \x80");
  }
  void ReadString() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    Put(Path(), file);
    IniFile ini(Path());
    QCOMPARE(Bytes(ini.ReadString(section.toStdString(), key.toStdString(), "<def>")), expected);
  }

  void ReadInteger_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");
    const int def = -77;
    QTest::newRow("decimal") << QByteArray("16") << 16;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    QTest::newRow("negative") << QByteArray("-5") << -5;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("hex 0x10") << QByteArray("0x10") << 16;
    QTest::newRow("hex 0X1f") << QByteArray("0X1f") << 31;
    QTest::newRow("hex with blanks") << QByteArray("  0x10 ") << 16;
    QTest::newRow("quoted") << QByteArray("\"12\"") << 12;
    QTest::newRow("0x alone") << QByteArray("0x") << def;
    QTest::newRow("0x bad digit") << QByteArray("0xG1") << def;
    QTest::newRow("sign before 0x") << QByteArray("-0x10") << def;
    QTest::newRow("dollar is no prefix") << QByteArray("$10") << def;
    QTest::newRow("not a number") << QByteArray("abc") << def;
    QTest::newRow("trailing text") << QByteArray("12abc") << def;
    QTest::newRow("fraction") << QByteArray("1.5") << def;
    QTest::newRow("inner blank") << QByteArray("1 2") << def;
    QTest::newRow("sign alone") << QByteArray("-") << def;
    QTest::newRow("empty") << QByteArray("") << def;
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
    QTest::newRow("smallest") << QByteArray("-2147483648") << int{INT32_MIN};
    QTest::newRow("above range") << QByteArray("2147483648") << def;
    QTest::newRow("below range") << QByteArray("-2147483649") << def;
    QTest::newRow("far above range") << QByteArray("99999999999999999999999") << def;
    QTest::newRow("hex 32-bit pattern") << QByteArray("0xFFFFFFFF") << -1;
    QTest::newRow("hex sign bit") << QByteArray("0x80000000") << int{INT32_MIN};
    QTest::newRow("hex above 32 bits") << QByteArray("0x100000000") << def;
    QTest::newRow("hex leading zeros") << QByteArray("0x0000000010") << 16;
  }
  void ReadInteger() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    Put(Path(), "[TYPE1]\r\nNumOfTypes=" + value + "\r\n");
    IniFile ini(Path());
    QCOMPARE(ini.ReadInteger("type1", "numoftypes", -77), expected);
  }

  void ReadsWithoutFileGiveDefaultsAndCreateNothing() {
    IniFile ini(Path());
    QCOMPARE(Bytes(ini.ReadString("BASE", "Korvessa", "bins_iso_5_0.csv")),
             QByteArray("bins_iso_5_0.csv"));
    QCOMPARE(ini.ReadInteger("BRANDS", "NumOfBrands", 0), 0);
    QCOMPARE(ini.ReadInteger("BRANDS", "Missing", 5), 5);
    ini.UpdateFile();
    QVERIFY(!QFile::exists(QString::fromStdString(Path())));
  }

  void ReadOfADirectoryGivesDefaults() {
    QVERIFY(QDir(dir_.path()).mkdir("Dravello.ini"));
    IniFile ini(Path());
    QCOMPARE(Bytes(ini.ReadString("BASE", "Korvessa", "d")), QByteArray("d"));
    QVERIFY(QDir(dir_.path()).rmdir("Dravello.ini"));
  }

  void FirstRunWritesExactlyTheSevenKeys() {
    IniFile ini(Path());
    ini.WriteString("BASE", "Korvessa", "bins_iso_demo.csv");
    // The first write is on disk at once, before anything else happens.
    QCOMPARE(Get(Path()), QByteArray("[BASE]\r\nKorvessa=bins_iso_demo.csv\r\n"));
    ini.WriteInteger("BRANDS", "NumOfBrands", 1);
    ini.WriteString("BRANDS", "Brand1", "All");
    ini.WriteInteger("TYPE1", "NumOfTypes", 1);
    ini.WriteString("TYPE1", "Type1", "All");
    ini.WriteInteger("TYPE2", "NumOfTypes", 1);
    ini.WriteString("TYPE2", "Type1", "All");
    ini.UpdateFile();
    QCOMPARE(Get(Path()), QByteArray("[BASE]\r\n"
                                     "Korvessa=bins_iso_demo.csv\r\n"
                                     "[BRANDS]\r\n"
                                     "NumOfBrands=1\r\n"
                                     "Brand1=All\r\n"
                                     "[TYPE1]\r\n"
                                     "NumOfTypes=1\r\n"
                                     "Type1=All\r\n"
                                     "[TYPE2]\r\n"
                                     "NumOfTypes=1\r\n"
                                     "Type1=All\r\n"));
    QVERIFY(Strays().isEmpty());

    // A second start reads them back.
    IniFile again(Path());
    QCOMPARE(Bytes(again.ReadString("BASE", "Korvessa", "")), QByteArray("bins_iso_demo.csv"));
    QCOMPARE(again.ReadInteger("TYPE2", "NumOfTypes", 0), 1);
    QCOMPARE(Bytes(again.ReadString("TYPE2", "Type1", "??")), QByteArray("All"));
  }

  void Write_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new section at the end, LF kept")
        << QByteArray("; top\n[A]\nk=1\n\n") << QByteArray("B") << QByteArray("x")
        << QByteArray("1") << QByteArray("; top\n[A]\nk=1\n\n[B]\nx=1\n");
    QTest::newRow("new section after a last line without break")
        << QByteArray("[A]\r\nk=1") << QByteArray("B") << QByteArray("x") << QByteArray("1")
        << QByteArray("[A]\r\nk=1\r\n[B]\r\nx=1\r\n");
    QTest::newRow("new section in an empty file")
        << QByteArray() << QByteArray("B") << QByteArray("x") << QByteArray("1")
        << QByteArray("[B]\r\nx=1\r\n");
    QTest::newRow("new section, CR line breaks kept")
        << QByteArray("[A]\rk=1\r") << QByteArray("B") << QByteArray("x") << QByteArray("1")
        << QByteArray("[A]\rk=1\r[B]\rx=1\r");
    QTest::newRow("new key after the last key, before comments and blanks")
        << QByteArray("[A]\r\nk1=1\r\n; note\r\nk2=2\r\n; tail\r\n\r\n[B]\r\nz=9\r\n")
        << QByteArray("a") << QByteArray("k3") << QByteArray("3")
        << QByteArray("[A]\r\nk1=1\r\n; note\r\nk2=2\r\nk3=3\r\n; tail\r\n\r\n[B]\r\nz=9\r\n");
    QTest::newRow("new key in a section without keys")
        << QByteArray("[A]\n; only a comment\n[B]\n") << QByteArray("A") << QByteArray("k")
        << QByteArray("1") << QByteArray("[A]\nk=1\n; only a comment\n[B]\n");
    QTest::newRow("new key in the last section without break")
        << QByteArray("[A]\nk=1") << QByteArray("A") << QByteArray("j") << QByteArray("2")
        << QByteArray("[A]\nk=1\nj=2");
    QTest::newRow("new key goes to the first of duplicate sections")
        << QByteArray("[A]\nk=1\n[B]\n[A]\nm=2\n") << QByteArray("A") << QByteArray("j")
        << QByteArray("3") << QByteArray("[A]\nk=1\nj=3\n[B]\n[A]\nm=2\n");
    QTest::newRow("value replaced, name and blanks kept")
        << QByteArray("[A]\r\n  Key =  old value  \r\nother=1\r\n") << QByteArray("a")
        << QByteArray("KEY") << QByteArray("new")
        << QByteArray("[A]\r\n  Key =  new  \r\nother=1\r\n");
    QTest::newRow("quoted value replaced whole")
        << QByteArray("[A]\nk=\"old\"\n") << QByteArray("A") << QByteArray("k") << QByteArray("new")
        << QByteArray("[A]\nk=new\n");
    QTest::newRow("empty value filled")
        << QByteArray("[A]\nk=\nj=  \n") << QByteArray("A") << QByteArray("j") << QByteArray("v")
        << QByteArray("[A]\nk=\nj=  v\n");
    QTest::newRow("first of duplicate keys replaced")
        << QByteArray("[A]\nk=1\nk=2\n") << QByteArray("A") << QByteArray("k") << QByteArray("3")
        << QByteArray("[A]\nk=3\nk=2\n");
    QTest::newRow("value replaced on a last line without break")
        << QByteArray("[A]\nk=1") << QByteArray("A") << QByteArray("k") << QByteArray("22")
        << QByteArray("[A]\nk=22");
    QTest::newRow("other bytes untouched")
        << QByteArray("\xEF\xBB\xBF; Caf\xE9\r\n[A]\r\nk=1 \t\r\ngarbage line\r\n\x80\xFF\r\n")
        << QByteArray("A") << QByteArray("k") << QByteArray("2")
        << QByteArray("\xEF\xBB\xBF; Caf\xE9\r\n[A]\r\nk=2 \t\r\ngarbage line\r\n\x80\xFF\r\n");
  }
  void Write() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    Put(Path(), before);
    IniFile ini(Path());
    ini.WriteString(section.toStdString(), key.toStdString(), value.toStdString());
    QCOMPARE(Get(Path()), after);
    QCOMPARE(Bytes(ini.ReadString(section.toStdString(), key.toStdString(), "<def>")), value);
    QVERIFY(Strays().isEmpty());
  }

  void WriteIntegerIsPlainDecimal() {
    IniFile ini(Path());
    ini.WriteInteger("A", "n", -12);
    ini.WriteInteger("A", "m", 2147483647);
    QCOMPARE(Get(Path()), QByteArray("[A]\r\nn=-12\r\nm=2147483647\r\n"));
    QCOMPARE(ini.ReadInteger("A", "n", 0), -12);
  }

  void ReadsFollowChangesMadeOutside() {
    Put(Path(), "[A]\r\nk=1\r\n");
    IniFile ini(Path());
    QCOMPARE(ini.ReadInteger("A", "k", 0), 1);
    Put(Path(), "[A]\r\nk=1234\r\n");
    QCOMPARE(ini.ReadInteger("A", "k", 0), 1234);
    ini.WriteString("A", "j", "x");  // written on top of the changed file, not a stale copy
    QCOMPARE(Get(Path()), QByteArray("[A]\r\nk=1234\r\nj=x\r\n"));
  }

  void UnwritableLocationFails_data() {
    QTest::addColumn<bool>("asDirectory");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("parent directory missing") << false << QByteArray("No such file or directory");
    QTest::newRow("path is a directory") << true << QByteArray("Is a directory");
  }
  void UnwritableLocationFails() {
    QFETCH(bool, asDirectory);
    QFETCH(QByteArray, reason);
    std::string path;
    if (asDirectory) {
      QVERIFY(QDir(dir_.path()).mkdir("Dravello.ini"));
      path = Path();
    } else {
      path = QDir(dir_.path()).filePath("no/such/dir/Dravello.ini").toStdString();
    }
    IniFile ini(path);
    try {
      ini.WriteString("BASE", "Korvessa", "bins_iso_demo.csv");
      QFAIL("the write did not fail");
    } catch (const IniWriteError& e) {
      QCOMPARE(QByteArray(e.what()), Bytes("Unable to write to " + path + ". ") + reason);
    }
    QVERIFY(Strays().isEmpty());
    if (asDirectory) QVERIFY(QDir(dir_.path()).rmdir("Dravello.ini"));
  }

  // A full disk (a file size limit): the write fails with the system's reason, and the file, the
  // cached copy and the folder are as they were.
  void FullDiskLeavesTheFileAsItWas() {
    const QByteArray before = "[BASE]\r\nKorvessa=bins.csv\r\n";
    Put(Path(), before);
    IniFile ini(Path());
    QByteArray message = "no error";
    {
      dravello::testing::FullDiskAt full(static_cast<size_t>(before.size()) + 4);
      try {
        ini.WriteString("BRANDS", "NumOfBrands", "1");
      } catch (const IniWriteError& e) {
        message = e.what();
      }
    }
    QCOMPARE(message, Bytes("Unable to write to " + Path() + ". File too large"));
    QCOMPARE(Get(Path()), before);
    QVERIFY(Strays().isEmpty());
    QCOMPARE(ini.ReadInteger("BRANDS", "NumOfBrands", -1), -1);
    QCOMPARE(Bytes(ini.ReadString("BASE", "Korvessa", "")), QByteArray("bins.csv"));
  }

  // A list replaces its count and entries in place and adds the missing ones, one file write for
  // all; every other line stays, and a reader gets the list back.
  void WriteListKeepsEveryOtherLine() {
    Put(Path(), "; comment\r\n[BASE]\r\nKorvessa = bins.csv\r\n\r\n[brands]\r\nnumofbrands=3\r\n"
                "Brand1=OLD\r\nBrand3=KEPT ABOVE\r\n[TYPE1]\r\nNumOfTypes=0\r\n");
    IniFile ini(Path());
    ini.WriteList(dravello::kBrandListKeys, {"All", "VISA"});
    ini.WriteList(dravello::kType2ListKeys, {"All"});
    QCOMPARE(Get(Path()),
             QByteArray("; comment\r\n[BASE]\r\nKorvessa = bins.csv\r\n\r\n[brands]\r\n"
                        "numofbrands=2\r\nBrand1=All\r\nBrand3=KEPT ABOVE\r\nBrand2=VISA\r\n"
                        "[TYPE1]\r\nNumOfTypes=0\r\n[TYPE2]\r\nNumOfTypes=1\r\nType1=All\r\n"));
    QCOMPARE(ini.ReadList(dravello::kBrandListKeys), (std::vector<std::string>{"All", "VISA"}));
    QCOMPARE(IniFile(Path()).ReadList(dravello::kType1ListKeys), std::vector<std::string>{});
  }

  void WriteListOnAFullDiskLeavesTheFileAsItWas() {
    const QByteArray before = "[BRANDS]\r\nNumOfBrands=1\r\nBrand1=All\r\n";
    Put(Path(), before);
    IniFile ini(Path());
    QByteArray message = "no error";
    {
      dravello::testing::FullDiskAt full(static_cast<size_t>(before.size()) + 4);
      try {
        ini.WriteList(dravello::kBrandListKeys, {"All", "MASTERCARD", "VISA"});
      } catch (const IniWriteError& e) {
        message = e.what();
      }
    }
    QCOMPARE(message, Bytes("Unable to write to " + Path() + ". File too large"));
    QCOMPARE(Get(Path()), before);
    QVERIFY(Strays().isEmpty());
    QCOMPARE(ini.ReadList(dravello::kBrandListKeys), std::vector<std::string>{"All"});
  }

  void ReadCount_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("expected");  // -1000: refused
    QTest::newRow("within the bound") << QByteArray("5") << 5;
    QTest::newRow("the bound") << QByteArray("1000000") << 1000000;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("negative reads nothing") << QByteArray("-3") << -3;
    QTest::newRow("not a number") << QByteArray("many") << 0;
    QTest::newRow("above the bound") << QByteArray("1000001") << -1000;
    QTest::newRow("a typo") << QByteArray("2000000000") << -1000;
    QTest::newRow("hexadecimal above") << QByteArray("0x7FFFFFFF") << -1000;
  }
  void ReadCount() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    Put(Path(), "[TYPE1]\r\nNumOfTypes=1\r\n[TYPE2]\r\nNumOfTypes = " + value + "\r\n");
    IniFile ini(Path());
    QCOMPARE(ini.ReadCount("TYPE1", "NumOfTypes"), 1);
    QCOMPARE(ini.ReadCount("TYPE2", "Missing"), 0);
    if (expected != -1000) {
      QCOMPARE(ini.ReadCount("TYPE2", "NumOfTypes"), expected);
      return;
    }
    try {
      ini.ReadCount("TYPE2", "NumOfTypes");
      QFAIL("the count was not refused");
    } catch (const dravello::IniCountError& e) {
      QCOMPARE(QByteArray(e.what()), "NumOfTypes=" + value + " in section [TYPE2] of \"" +
                                         Bytes(Path()) +
                                         "\" is more than the 1000000 entries a list may hold");
    }
  }

  // The index holds the section and key lines, not every line: 20 MB of blank lines around a
  // few keys cost their bytes and a few index entries, and read and write as usual.
  void IndexGrowsWithTheEntriesNotTheLines() {
    const QByteArray blanks(10 * 1024 * 1024, '\n');
    const QByteArray crlf_blanks = QByteArray("\r\n").repeated(5 * 1024 * 1024);
    Put(Path(), blanks + "[A]\n" + crlf_blanks + "k=1\n" + blanks);
    IniFile ini(Path());
    QCOMPARE(ini.ReadInteger("A", "k", 0), 1);
    QVERIFY2(ini.IndexCapacity() <= 16, qPrintable(QString::number(ini.IndexCapacity())));
    ini.WriteString("A", "j", "2");
    QCOMPARE(Get(Path()), blanks + "[A]\n" + crlf_blanks + "k=1\nj=2\n" + blanks);
    QVERIFY(ini.IndexCapacity() <= 16);
  }

  void NamesThatWouldBreakTheFileAreRefused_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("empty section") << QByteArray("") << QByteArray("k") << QByteArray("v");
    QTest::newRow("] in section") << QByteArray("A]B") << QByteArray("k") << QByteArray("v");
    QTest::newRow("empty key") << QByteArray("A") << QByteArray("  ") << QByteArray("v");
    QTest::newRow("= in key") << QByteArray("A") << QByteArray("a=b") << QByteArray("v");
    QTest::newRow("comment key") << QByteArray("A") << QByteArray(";k") << QByteArray("v");
    QTest::newRow("line break in value")
        << QByteArray("A") << QByteArray("k") << QByteArray("v\r\n[B]");
    QTest::newRow("line break in key") << QByteArray("A") << QByteArray("k\nj") << QByteArray("v");
  }
  void NamesThatWouldBreakTheFileAreRefused() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    Put(Path(), "[A]\r\nk=1\r\n");
    IniFile ini(Path());
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        ini.WriteString(section.toStdString(), key.toStdString(), value.toStdString()));
    QCOMPARE(Get(Path()), QByteArray("[A]\r\nk=1\r\n"));
  }
};

QTEST_GUILESS_MAIN(IniFileTest)
#include "ini_file_test.moc"
