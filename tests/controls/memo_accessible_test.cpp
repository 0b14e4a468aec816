// The memo through Qt's accessibility API, as a screen reader reads it: the text interface's
// offsets, lines, caret and selection, and the events that report changes.
#include "app/controls/memo/memo_accessible.h"

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/controls/ansi_text.h"
#include "app/controls/controls.h"
#include "app/controls/memo/memo.h"
#include "data/display_list.h"

using dravello::AnsiToQString;
using dravello::Memo;
using dravello::MemoSelection;
using dravello::TextPosition;

using MemoAction = std::function<void(Memo&)>;
// Test table columns and QFETCH carry their values through Qt's meta type system, so a type has to
// be known there before a row can hold it. That lets a whole edit, as a function, be a cell of the
// event table.
Q_DECLARE_METATYPE(MemoAction)
Q_DECLARE_METATYPE(MemoSelection)

namespace {

// The third line of the text below: bytes E9 and 80 are e-acute and the euro sign.
const QString kThird = QString("de") + QChar(0xE9) + QChar(0x20AC) + "\n";

// What a screen reader should read: every line, the empty last one included, joined by "\n".
QString Joined(const Memo& memo) {
  // Built from the memo's lines alone and never from the accessibility interface, so it can serve
  // as the expected value. End().line is the index of the last line, hence the inclusive bound;
  // breaks go between lines, so a text of one line gets none.
  QString out;
  for (size_t i = 0; i <= memo.End().line; ++i) {
    if (i > 0) out += '\n';
    out += AnsiToQString(memo.Line(i));
  }
  return out;
}

// Gives null when the memo has no interface, so tests check the result before using it. Qt keeps
// the interface and hands out the same one on later queries; callers must not delete it.
QAccessibleTextInterface* TextOf(Memo& memo) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&memo);
  return iface ? iface->textInterface() : nullptr;
}

// The events the memo sends, one line each: "insert 5 X", "remove 5 2", "update 5 2 Z",
// "caret 6", "selection 1 3".
std::vector<QString>* g_events = nullptr;

// Qt takes a plain function as its update handler, with no room for a context argument, so the
// events reach the living EventLog through g_events. The event's type decides which class it is
// cast to.
void Record(QAccessibleEvent* event) {
  if (g_events == nullptr) return;
  switch (event->type()) {
    case QAccessible::TextInserted: {
      auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
      g_events->push_back(QString("insert %1 %2").arg(e->changePosition()).arg(e->textInserted()));
      break;
    }
    // Only the length of the removed text is kept, while insertions are kept in full. A removal
    // row therefore checks the place and the size but not the characters.
    case QAccessible::TextRemoved: {
      auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
      g_events->push_back(
          QString("remove %1 %2").arg(e->changePosition()).arg(e->textRemoved().size()));
      break;
    }
    case QAccessible::TextUpdated: {
      auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
      g_events->push_back(QString("update %1 %2 %3")
                              .arg(e->changePosition())
                              .arg(e->textRemoved().size())
                              .arg(e->textInserted()));
      break;
    }
    case QAccessible::TextCaretMoved:
      g_events->push_back(
          QString("caret %1")
              .arg(static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()));
      break;
    case QAccessible::TextSelectionChanged: {
      auto* e = static_cast<QAccessibleTextSelectionEvent*>(event);
      g_events->push_back(
          QString("selection %1 %2").arg(e->selectionStart()).arg(e->selectionEnd()));
      break;
    }
    // Other events, such as focus or state changes, are dropped so that the expected lists hold
    // text, caret and selection events alone.
    default:
      break;
  }
}

// Catches the memo's accessibility events while it lives.
class EventLog {
 public:
  // The target is set before the handler is installed and cleared after it is removed, so Record
  // does not run without a list to write to. There is one global target, so only one log may live
  // at a time.
  EventLog() {
    g_events = &events;
    QAccessible::installUpdateHandler(Record);
  }
  ~EventLog() {
    QAccessible::installUpdateHandler(nullptr);
    g_events = nullptr;
  }
  std::vector<QString> events;
};

// A memo in a shown window, focused.
struct Window {
  // Being the memo's parent, the window also deletes it; the raw pointer below is valid as long as
  // this struct lives.
  QWidget top;
  Memo* memo;
  Window() {
    memo = new Memo(&top);
    memo->setGeometry(0, 0, 400, 300);
    top.resize(400, 300);
    top.show();
    // A widget gets the keyboard focus only in the active window, so showing and activating come
    // before setFocus. The focused state checked in nameRoleAndState depends on this.
    QApplication::setActiveWindow(&top);
    memo->setFocus();
  }
};

}  // namespace

// Every test builds its own Window, so no text, caret or interface carries over between tests or
// table rows. The platform's accessibility switch is shared by the whole run: a test that turns it
// off must turn it on again.
class MemoAccessibleTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt sends accessibility events only while a client listens. The offscreen platform has none,
  // so the test switches its platform's accessibility on, as Qt's own tests do.
  void initTestCase() {
    dravello::InitControls();
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    // A failed check leaves the function, so the null pointer is not used below; QtTest then runs
    // none of the tests.
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
  }

  void nameRoleAndState() {
    Window w;
    w.memo->setAccessibleName("Records found");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.memo);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(iface->text(QAccessible::Name), QString("Records found"));
    QVERIFY(iface->state().multiLine);
    QVERIFY(iface->state().editable);
    QVERIFY(iface->state().focused);
    // The interface obtained earlier is asked again without a new query, so its state has to
    // follow the memo at the time of each call.
    w.memo->SetReadOnly(true);
    QVERIFY(iface->state().readOnly);
    QVERIFY(!iface->state().editable);
  }

  // "abc", "", "de" + e-acute + the euro byte, and the empty line after the final break.
  void readsTextAndLinesByOffset_data() {
    QTest::addColumn<int>("kind");  // -1 before, 0 at, 1 after
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    const int line = QAccessible::LineBoundary;
    // A line owns the break that ends it. In the text under test "abc" takes offsets 0 to 2 and
    // its break offset 3, so asking at 0 or at 3 gives the same range, 0 to 4, with the end
    // exclusive.
    QTest::newRow("line at its start") << 0 << line << 0 << "abc\n" << 0 << 4;
    QTest::newRow("line at its break") << 0 << line << 3 << "abc\n" << 0 << 4;
    QTest::newRow("empty line") << 0 << line << 4 << "\n" << 4 << 5;
    QTest::newRow("line with 1252 bytes") << 0 << line << 7 << kThird << 5 << 10;
    // Offset 10 equals the character count and is still a valid place: the empty line after the
    // final break. It has no break of its own, so its range is 10 to 10.
    QTest::newRow("last, empty line") << 0 << line << 10 << "" << 10 << 10;
    QTest::newRow("line before") << -1 << line << 6 << "\n" << 4 << 5;
    // With no such line both ends are -1. This differs from the row for the last line, which
    // exists but is empty and reports 10 and 10.
    QTest::newRow("no line before the first") << -1 << line << 2 << "" << -1 << -1;
    QTest::newRow("line after") << 1 << line << 2 << "\n" << 4 << 5;
    QTest::newRow("line after, the last") << 1 << line << 9 << "" << 10 << 10;
    QTest::newRow("paragraph is a line")
        << 0 << int(QAccessible::ParagraphBoundary) << 5 << kThird << 5 << 10;
    QTest::newRow("character") << 0 << int(QAccessible::CharBoundary) << 8 << QString(QChar(0x20AC))
                               << 8 << 9;
    QTest::newRow("word") << 0 << int(QAccessible::WordBoundary) << 1 << "abc" << 0 << 3;
    QTest::newRow("word before crosses lines")  // the breaks after "abc" are the piece before
        << -1 << int(QAccessible::WordBoundary) << 5 << "\n\n"
        << 3 << 5;
    QTest::newRow("word after") << 1 << int(QAccessible::WordBoundary) << 1 << "\n\n" << 3 << 5;
  }
  // The stored text has 13 bytes but 10 characters for a reader, because each of the three
  // two-byte breaks counts as one. Bytes E9 and 80 become one character each, at offsets 7 and 8.
  void readsTextAndLinesByOffset() {
    QFETCH(int, kind);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(QString, expected);
    QFETCH(int, start);
    QFETCH(int, end);
    Window w;
    w.memo->SetText("abc\r\n\r\nde\xE9\x80\r\n");
    QAccessibleTextInterface* text = TextOf(*w.memo);
    QVERIFY(text);
    QCOMPARE(text->characterCount(), 10);
    QCOMPARE(text->text(0, 10), "abc\n\n" + kThird);
    QCOMPARE(text->text(2, 6), QString("c\n\nd"));
    const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
    // Both start at 0, so the row expecting -1 and -1 passes only if the call really writes them.
    int s = 0;
    int e = 0;
    const QString got = kind < 0   ? text->textBeforeOffset(offset, type, &s, &e)
                        : kind > 0 ? text->textAfterOffset(offset, type, &s, &e)
                                   : text->textAtOffset(offset, type, &s, &e);
    QCOMPARE(got, expected);
    QCOMPARE(s, start);
    QCOMPARE(e, end);
  }

  void caretAndSelectionByOffset() {
    Window w;
    w.memo->SetText("abc\r\n\r\ndef");
    QAccessibleTextInterface* text = TextOf(*w.memo);
    QVERIFY(text);
    text->setCursorPosition(6);
    QCOMPARE(w.memo->CaretPosition(), (TextPosition{2, 1}));
    QCOMPARE(text->cursorPosition(), 6);
    QCOMPARE(text->selectionCount(), 0);

    w.memo->SetSelection(MemoSelection({0, 1}, {2, 2}));
    QCOMPARE(text->selectionCount(), 1);
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 7);
    QCOMPARE(text->cursorPosition(), 7);

    // Anchor first, then caret; offsets past the end are the end.
    text->setSelection(0, 6, 2);
    QCOMPARE(w.memo->Selection(), MemoSelection({2, 1}, {0, 2}));
    text->setSelection(0, 0, 1000);
    QCOMPARE(w.memo->Selection(), MemoSelection({0, 0}, {2, 3}));
    // Dropping the selection leaves the caret where it was, at the end of the text, rather than
    // moving it to the anchor.
    text->removeSelection(0);
    QCOMPARE(w.memo->Selection(), MemoSelection({2, 3}));
    // Offsets 4 to 6 cover the empty line's break and "d". The memo returns its own text, where
    // that break is two bytes, so two characters for the reader are three bytes here.
    text->addSelection(4, 6);
    QCOMPARE(w.memo->SelectedText(), std::string("\r\nd"));
  }

  // Random edits, new texts and appends over several thousand lines: the interface reads exactly
  // the memo's text after each one, whole and line by line.
  void followsEveryChange() {
    Window w;
    std::string base;
    for (int i = 0; i < 3000; ++i)
      base += std::to_string(i * 7919 % 100000) + (i % 13 == 0 ? "" : ";bank") + "\r\n";
    w.memo->SetText(base);
    QAccessibleTextInterface* text = TextOf(*w.memo);
    QVERIFY(text);
    QTemporaryDir dir;
    const QString file = dir.filePath("in.txt");
    std::mt19937 rng(11);
    // Both bounds are included. With a line's size as n, the column may therefore fall just after
    // its last character, and with End().line the last line can be drawn too.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n)(rng); };
    for (int step = 0; step < 300; ++step) {
      Memo& m = *w.memo;
      const TextPosition end = m.End();
      const size_t line = pick(end.line);
      const TextPosition at{line, pick(m.Line(line).size())};
      const size_t kind = pick(7);
      if (kind <= 2) {
        m.SetSelection(MemoSelection(at));
        m.InsertText(kind == 0 ? "x" : kind == 1 ? "\n" : "p;q\r\nr\ns");
      } else if (kind == 3) {
        // The second line can be the same as the first, and its column may then lie before the
        // first one, so backward and empty selections also come up.
        const size_t other = std::min(end.line, line + pick(600));
        m.SetSelection(MemoSelection(at, {other, pick(m.Line(other).size())}));
        m.DeleteSelection();
      } else if (kind == 4) {
        // Up to 700 lines are added as one update, so the interface has to take in many new lines
        // from a single change.
        m.BeginUpdate();
        for (size_t i = pick(700); i > 0; --i)
          m.Add("added " + std::to_string(i));
        m.EndUpdate();
      } else if (kind == 5) {
        m.Undo();
      } else if (kind == 6) {
        QTest::keyClick(&m, Qt::Key_Backspace);
      } else if (step % 50 == 7) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The cut may fall anywhere, even inside a line or a break. The text holds no zero byte,
        // so writing it as a C string loses nothing.
        f.write(base.substr(0, pick(base.size())).c_str());
        f.close();
        m.SetText(dravello::ReadFileBytes(QFile::encodeName(file).toStdString()));
      }
      const QString expected = Joined(m);
      QCOMPARE(text->characterCount(), static_cast<int>(expected.size()));
      QCOMPARE(text->text(0, text->characterCount()), expected);
      const size_t probe = pick(m.End().line);
      // The start of the drawn line is found by passing that many breaks in the expected text. The
      // line exists, so each search succeeds.
      const qsizetype probe_start = [&] {
        qsizetype s = 0;
        for (size_t i = 0; i < probe; ++i)
          s = expected.indexOf('\n', s) + 1;
        return s;
      }();
      int s = -1;
      int e = -1;
      const QString read =
          text->textAtOffset(static_cast<int>(probe_start), QAccessible::LineBoundary, &s, &e);
      QCOMPARE(s, static_cast<int>(probe_start));
      QCOMPARE(read, expected.mid(probe_start, e - s));
      // The comparison above uses the end the interface itself reported, so a range that is too
      // short would pass it. This one demands the whole line with its break; the last line, having
      // none, is left out.
      QVERIFY(read == AnsiToQString(m.Line(probe)) + '\n' || probe == m.End().line);
      const TextPosition c = m.CaretPosition();
      qsizetype caret = 0;
      for (size_t i = 0; i < c.line; ++i)
        caret = expected.indexOf('\n', caret) + 1;
      QCOMPARE(text->cursorPosition(), static_cast<int>(caret + c.column));
    }
  }

  // While no client listens the interface only forgets what it measured; once one listens again
  // it reads the text as it is.
  void readsTheTextAfterChangesMadeWhileNoClientListened() {
    Window w;
    std::string text;
    for (int i = 0; i < 2000; ++i)
      text += "line " + std::to_string(i) + "\r\n";
    w.memo->SetText(text);
    QAccessibleTextInterface* iface = TextOf(*w.memo);
    QVERIFY(iface);
    // Asking for the count now makes the interface measure the text, so the later reads would show
    // any old measurement that outlived the edits.
    QCOMPARE(iface->characterCount(), static_cast<int>(Joined(*w.memo).size()));
    QPlatformAccessibility* platform =
        QGuiApplicationPrivate::platformIntegration()->accessibility();
    // A failing check would leave the function with the switch off for the tests that follow, so
    // no check stands between here and the line that turns it on again.
    platform->setActive(false);
    w.memo->SetSelection(MemoSelection({1000, 2}));
    w.memo->InsertText("ab\ncd");
    w.memo->Add("appended");
    // Adding a line leaves the caret after its break, at the end of the text. Backspace removes
    // that break, so the caret is still at the end, which the last comparison relies on.
    QTest::keyClick(w.memo, Qt::Key_Backspace);
    platform->setActive(true);
    const QString expected = Joined(*w.memo);
    QCOMPARE(iface->characterCount(), static_cast<int>(expected.size()));
    QCOMPARE(iface->text(0, iface->characterCount()), expected);
    QCOMPARE(iface->cursorPosition(), static_cast<int>(expected.size()));
  }

  void reportsChangesAsEvents_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MemoSelection>("selection");
    QTest::addColumn<MemoAction>("action");
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char* name, const char* text, MemoSelection selection, MemoAction action,
                  QStringList expected) {
      QTest::newRow(name) << QByteArray(text) << selection << action << expected;
    };
    // The key and modifiers are captured by value because the action runs later, in the test
    // function, when this call has long returned.
    auto keys = [](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
      return MemoAction([=](Memo& m) { QTest::keyClick(&m, key, mods); });
    };
    row("typing", "ab\r\ncd", MemoSelection({1, 1}), keys(Qt::Key_X), {"insert 4 x", "caret 5"});
    row("Backspace", "ab\r\ncd", MemoSelection({1, 1}), keys(Qt::Key_Backspace),
        {"remove 3 1", "caret 3"});
    row("Enter", "ab\r\ncd", MemoSelection({0, 1}), keys(Qt::Key_Return),
        {"insert 1 \n", "caret 2"});
    // The selection runs from offset 1 to 4, that is "b", the break and "c". Replacing them is one
    // update of three characters rather than a removal and an insertion, and the lost selection is
    // reported as 0 0.
    row("typing over a selection", "ab\r\ncd", MemoSelection({0, 1}, {1, 1}), keys(Qt::Key_Z),
        {"update 1 3 z", "caret 2", "selection 0 0"});
    row("caret moves", "ab\r\ncd", MemoSelection({0, 2}), keys(Qt::Key_Right), {"caret 3"});
    row("selection grows", "ab\r\ncd", MemoSelection({0, 2}),
        keys(Qt::Key_Right, Qt::ShiftModifier), {"caret 3", "selection 2 3"});
    row("a line added", "ab\r\n", MemoSelection({0, 0}), [](Memo& m) { m.Add("cd"); },
        {"insert 3 cd\n", "caret 6"});
    // The text has no final break, so the first added line brings one before it. Both additions
    // arrive as one insertion of seven characters at 2, which puts the caret at 9.
    row("lines added in an update", "ab", MemoSelection({0, 0}),
        [](Memo& m) {
          m.BeginUpdate();
          m.Add("cd");
          m.Add("ef");
          m.EndUpdate();
        },
        {"insert 2 \ncd\nef\n", "caret 9"});
    row("cleared", "ab\r\ncd", MemoSelection({1, 2}), [](Memo& m) { m.Clear(); },
        {"remove 0 5", "caret 0"});
    // The caret starts at offset 2 so that its move to 0 still gives an event to expect.
    row("a large text is no text event", "ab", MemoSelection({0, 2}),
        [](Memo& m) { m.SetText(std::string(70000, 'x')); }, {"caret 0"});
  }
  // The log starts only after the text and selection are set, so it holds the events of the action
  // alone. The whole list is compared, so an extra, missing or misplaced event fails the row.
  void reportsChangesAsEvents() {
    QFETCH(QByteArray, text);
    QFETCH(MemoSelection, selection);
    QFETCH(MemoAction, action);
    QFETCH(QStringList, expected);
    Window w;
    w.memo->SetText(text.toStdString());
    w.memo->SetSelection(selection);
    QVERIFY(TextOf(*w.memo));  // the interface exists before the change
    EventLog log;
    action(*w.memo);
    QCOMPARE(QStringList(log.events.begin(), log.events.end()), expected);
  }
};

QTEST_MAIN(MemoAccessibleTest)
#include "memo_accessible_test.moc"
