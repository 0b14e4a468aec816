// Editing the memo as a person does: keys, mouse, clipboard, context menu, undo, updates.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <string>

#include "app/controls/ansi_text.h"
#include "app/controls/controls.h"
#include "app/controls/memo/memo.h"

using dravello::Memo;
using dravello::MemoSelection;
using dravello::TextPosition;

// Lets a QVariant hold a TextPosition, which is how the data tables store it as a column and how
// QFETCH reads it back. The macro specialises a Qt template, so it has to stand outside the
// anonymous namespace.
Q_DECLARE_METATYPE(TextPosition)

namespace {

// Sends a key script: plain characters are typed; <Name> is a key, with C- (Ctrl) and S- (Shift)
// in front for modifiers, e.g. "ab<S-Left><C-C><Enter>".
void Press(QWidget* widget, const QString& script) {
  static const QHash<QString, Qt::Key> kKeys = {
      {"Enter", Qt::Key_Return},  {"Backspace", Qt::Key_Backspace},
      {"Delete", Qt::Key_Delete}, {"Home", Qt::Key_Home},
      {"End", Qt::Key_End},       {"Left", Qt::Key_Left},
      {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},
      {"Down", Qt::Key_Down},     {"PgUp", Qt::Key_PageUp},
      {"PgDn", Qt::Key_PageDown}, {"Insert", Qt::Key_Insert},
  };
  for (qsizetype i = 0; i < script.size(); ++i) {
    // A '<' opens a key name wherever it stands, so a script cannot type that character itself.
    if (script[i] != '<') {
      QTest::keyClicks(widget, QString(script[i]));
      continue;
    }
    // Each '<' needs its closing '>'. Setting i to the '>' makes the loop's ++i go on with the
    // character behind it.
    const qsizetype close = script.indexOf('>', i);
    QString name = script.mid(i + 1, close - i - 1);
    i = close;
    Qt::KeyboardModifiers mods;
    // Strips one modifier prefix per round: "C-S-End" becomes "S-End" with Ctrl, then "End" with
    // Ctrl and Shift. A first letter other than C counts as Shift.
    while (name.size() > 2 && name[1] == '-') {
      mods |= name[0] == 'C' ? Qt::ControlModifier : Qt::ShiftModifier;
      name = name.mid(2);
    }
    // A single letter is a letter key, counted from Key_A: 'C' is 2 after 'A' and gives Key_C. The
    // sum fits capitals alone, so scripts write <C-C> and not <C-c>.
    if (name.size() == 1) {
      QTest::keyClick(widget, static_cast<Qt::Key>(Qt::Key_A + (name[0].unicode() - 'A')), mods);
    } else {
      // An unknown name records a failure and leaves Press, but the calling test runs on with the
      // rest of the script unsent.
      QVERIFY2(kKeys.contains(name), qPrintable(name));
      QTest::keyClick(widget, kKeys.value(name), mods);
    }
  }
}

// Text() ends each line with CR LF, so a memo set to "abc" reads back as "abc\r\n". A memo without
// lines reads back as an empty array.
QByteArray TextOf(const Memo& memo) {
  return QByteArray::fromStdString(memo.Text());
}

// The centre of the character at p, in viewport coordinates.
QPoint CharCentre(const Memo& memo, TextPosition p) {
  // A caret stands between two characters, so its own centre is a boundary where a click could
  // count for either side. Halfway between the carets before and after the character is inside it:
  // carets at x 20 and 30 give 25. The column after p must exist in the line.
  const QRect left = memo.CaretRect(p);
  const QRect right = memo.CaretRect({p.line, p.column + 1});
  return QPoint((left.x() + right.x()) / 2, left.center().y());
}

// A shown, focused memo in a window with a line edit after it (for the tab order).
struct Window {
  // The top widget is held by value and owns the rest: adding memo and next to its layout makes
  // them its children, so they are destroyed with the Window and must not be deleted by a test.
  QWidget top;
  Memo* memo;
  QLineEdit* next;
  Window() {
    auto* layout = new QVBoxLayout(&top);
    memo = new Memo;
    next = new QLineEdit;
    layout->addWidget(memo);
    layout->addWidget(next);
    top.resize(400, 300);
    top.show();
    // A widget has the keyboard focus only while its window is active. Tests that depend on real
    // focus or on shortcuts also wait with qWaitForWindowActive, since activation may come later.
    QApplication::setActiveWindow(&top);
    memo->setFocus();
  }
};

}  // namespace

// Drives a real memo through simulated input and checks it through its public calls. QTest runs
// the private slots in order, and a slot with a matching _data slot once per table row. Each run
// builds its own Window, so no text, caret or undo state passes from one to the next. The
// clipboard is shared by the whole process, so tests that paste first fill it themselves, by
// setText or by a copy or cut.
class MemoEditingTest : public QObject {
  Q_OBJECT

 private slots:
  // QTest calls this slot by its name, once, before the first test builds a memo.
  void initTestCase() { dravello::InitControls(); }

  void keys_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<TextPosition>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<TextPosition>("caret_after");
    // Converts the literals to the exact column types, because QTest checks the type of each value
    // streamed into a row. Positions are {line, column}, both counted from 0.
    auto row = [](const char* name, const char* text, TextPosition caret, const char* keys,
                  const char* expected, TextPosition after) {
      QTest::newRow(name) << QByteArray(text) << caret << QString::fromLatin1(keys)
                          << QByteArray(expected) << after;
    };
    row("typing into an empty memo", "", {0, 0}, "hello", "hello\r\n", {0, 5});
    row("typing in the middle", "abef", {0, 2}, "cd", "abcdef\r\n", {0, 4});
    row("Enter splits a line", "abcdef", {0, 3}, "<Enter>", "abc\r\ndef\r\n", {1, 0});
    row("Enter at the end opens a line", "abc", {0, 3}, "<Enter>d", "abc\r\nd\r\n", {1, 1});
    row("Backspace joins with the line above", "abc\r\ndef", {1, 0}, "<Backspace>", "abcdef\r\n",
        {0, 3});
    row("Delete joins with the line below", "abc\r\ndef", {0, 3}, "<Delete>", "abcdef\r\n", {0, 3});
    row("Backspace and Delete inside a line", "abcde", {0, 2}, "<Backspace><Delete>", "ade\r\n",
        {0, 1});
    row("Backspace at the start does nothing", "ab", {0, 0}, "<Backspace>", "ab\r\n", {0, 0});
    row("Enter then Backspace restores", "abcdef", {0, 3}, "<Enter><Backspace>", "abcdef\r\n",
        {0, 3});
    row("Home and End", "abc", {0, 1}, "<End>x<Home>y", "yabcx\r\n", {0, 1});
    // Right at the end of "ab" goes to {1, 0}, where x is typed. The first Left steps back over x,
    // the second crosses to {0, 2}, and y lands there, which leaves the caret at {0, 3}.
    row("arrows cross lines", "ab\r\ncd", {0, 2}, "<Right>x<Left><Left>y", "aby\r\nxcd\r\n",
        {0, 3});
    // The middle line has just two columns, yet the second Down arrives at column 3 again. The
    // memo must therefore remember the wanted column while it passes a shorter line.
    row("Up and Down keep the column", "abcd\r\nxy\r\nabcd", {0, 3}, "<Down><Down>Z",
        "abcd\r\nxy\r\nabcZd\r\n", {2, 4});
    row("Ctrl+Home and Ctrl+End", "ab\r\ncd", {0, 1}, "<C-End>X<C-Home>Y", "Yab\r\ncdX\r\n",
        {0, 1});
    // Each jump stops at the start of a word, behind the blank: 0, 4, 8. Typing X there moves the
    // caret to 9.
    row("Ctrl+Right goes to the next word", "one two three", {0, 0}, "<C-Right><C-Right>X",
        "one two Xthree\r\n", {0, 9});
    row("Ctrl+Left goes to the word start", "one two", {0, 6}, "<C-Left>X", "one Xtwo\r\n", {0, 5});
    row("Ctrl+Backspace deletes a word", "one two", {0, 7}, "<C-Backspace>", "one \r\n", {0, 4});
    row("Shift+arrows select, typing replaces", "hello world", {0, 0}, "<S-Right><S-Right>Z",
        "Zllo world\r\n", {0, 1});
    row("Shift+End selects to the line end", "hello\r\nworld", {0, 1}, "<S-End><Delete>",
        "h\r\nworld\r\n", {0, 1});
    row("Shift+Down selects across lines", "ab\r\ncd\r\nef", {0, 1}, "<S-Down><S-Down><Backspace>",
        "af\r\n", {0, 1});
    row("Shift+Ctrl+End selects to the end", "ab\r\ncd", {0, 1}, "<C-S-End>x", "ax\r\n", {0, 2});
    // The selection runs from column 1 to 3. Left drops it and puts the caret at 1, the
    // selection's start, rather than one step left of the caret at 2.
    row("Left collapses a selection to its start", "abcd", {0, 1}, "<S-Right><S-Right><Left>x",
        "axbcd\r\n", {0, 2});
    row("Ctrl+A then typing", "ab\r\ncd\r\n", {1, 1}, "<C-A>z", "z\r\n", {0, 1});
    row("Ctrl+Z takes back a typed run", "abc", {0, 3}, "xyz<C-Z>", "abc\r\n", {0, 3});
    // Undo has a single step that swaps back and forth: the first Ctrl+Z removes "xyz" as one run,
    // the second brings it back with the caret at 6.
    row("Ctrl+Z twice takes back the undo", "abc", {0, 3}, "xyz<C-Z><C-Z>", "abcxyz\r\n", {0, 6});
    row("Ctrl+Z takes back a run of Backspaces", "abcdef", {0, 6},
        "<Backspace><Backspace><Backspace><C-Z>", "abcdef\r\n", {0, 6});
    // The two Deletes remove "bc" without moving the caret from column 1. Undo puts both back in
    // one step and leaves the caret behind them, at 3, not where it stood before.
    row("Ctrl+Z takes back a run of Deletes", "abcdef", {0, 1}, "<Delete><Delete><C-Z>",
        "abcdef\r\n", {0, 3});
    row("Ctrl+Z takes back a line join", "ab\r\ncd", {1, 0}, "<Backspace><C-Z>", "ab\r\ncd\r\n",
        {1, 0});
    // Replacing the selection and the letters typed after it form one undo step, so a single
    // Ctrl+Z removes "bye" and restores "hello".
    row("Ctrl+Z takes back typing over a selection", "hello", {0, 0}, "<S-End>bye<C-Z>",
        "hello\r\n", {0, 5});
    // Left and Right bring the caret back to the same place, but the run is closed all the same:
    // Ctrl+Z removes y and leaves x.
    row("moving the caret ends the typed run", "ab", {0, 2}, "x<Left><Right>y<C-Z>", "abx\r\n",
        {0, 3});
    // The selection from {1, 0} to {3, 0} holds two lines with their breaks. After the paste the
    // caret stands at {4, 0}, one line below the last of the four lines: a valid position that
    // adds no line to the text.
    row("Ctrl+X and Ctrl+V move lines", "l1\r\nl2\r\nl3\r\nl4", {1, 0},
        "<S-Down><S-Down><C-X><C-End><Enter><C-V>", "l1\r\nl4\r\nl2\r\nl3\r\n", {4, 0});
    // The text has no final break, so the copy of it has none either. The paste therefore ends
    // within a line, at {2, 2}, and not on a new one.
    row("Ctrl+C and Ctrl+V copy lines", "l1\r\nl2", {0, 0}, "<C-A><C-C><C-End><C-V>",
        "l1\r\nl2l1\r\nl2\r\n", {2, 2});
  }
  void keys() {
    QFETCH(QByteArray, text);
    QFETCH(TextPosition, caret);
    QFETCH(QString, keys);
    QFETCH(QByteArray, expected);
    QFETCH(TextPosition, caret_after);
    Window w;
    w.memo->SetText(text.toStdString());
    // The caret is placed after SetText because its position refers to the new lines. A
    // MemoSelection made from one position is empty and just sets the caret.
    w.memo->SetSelection(MemoSelection(caret));
    Press(w.memo, keys);
    QCOMPARE(TextOf(*w.memo), expected);
    QCOMPARE(w.memo->CaretPosition(), caret_after);
  }

  void copiedLinesReachTheClipboard() {
    Window w;
    w.memo->SetText("one\r\ntwo\r\nthree\r\n");
    w.memo->SetSelection(MemoSelection({0, 1}, {2, 2}));
    Press(w.memo, "<C-C>");
    // The clipboard text has plain LF breaks, while SelectedText() keeps the memo's CR LF.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("ne\ntwo\nth"));
    QCOMPARE(w.memo->SelectedText(), std::string("ne\r\ntwo\r\nth"));
  }

  void pastedTextIsMappedByte_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QByteArray>("expected");
    // These characters have other numbers in Unicode than in Windows-1252: U+20AC becomes byte 80
    // and U+0178 becomes 9F, while U+00E9 keeps its value E9.
    QTest::newRow("Windows-1252 letters")
        << QString::fromUtf8("\u20AC \u00E9 \u0178") << QByteArray("\x80 \xE9 \x9F\r\n");
    // Windows-1252 assigns no character to bytes 81 and 9D. They pair with the control characters
    // of the same number, so that they too can pass through the clipboard and back.
    QTest::newRow("undefined bytes as C1 controls")
        << QString::fromUtf8("\u0081\u009D") << QByteArray("\x81\x9D\r\n");
    // A character that no byte stands for becomes one '?', and the text after it is still pasted.
    QTest::newRow("outside the mapping") << QString::fromUtf8("\u0416!") << QByteArray("?!\r\n");
    QTest::newRow("CR LF, LF and CR breaks")
        << QString("a\r\nb\nc\rd") << QByteArray("a\r\nb\r\nc\r\nd\r\n");
  }
  void pastedTextIsMappedByte() {
    QFETCH(QString, clipboard);
    QFETCH(QByteArray, expected);
    Window w;
    QGuiApplication::clipboard()->setText(clipboard);
    Press(w.memo, "<C-V>");
    QCOMPARE(TextOf(*w.memo), expected);
  }

  void readOnlyBlocksTheUsersEdits_data() {
    QTest::addColumn<QString>("keys");
    QTest::newRow("typing") << "xyz";
    QTest::newRow("Enter") << "<Enter>";
    // The caret is moved to where each key would have something to remove: Backspace the last
    // letter of the line, Delete its first.
    QTest::newRow("Backspace and Delete") << "<End><Backspace><Home><Delete>";
    QTest::newRow("cut") << "<C-A><C-X>";
    QTest::newRow("paste") << "<C-V>";
    QTest::newRow("undo") << "<C-Z>";
  }
  void readOnlyBlocksTheUsersEdits() {
    QFETCH(QString, keys);
    Window w;
    w.memo->SetText("ab\r\ncd\r\n");
    w.memo->SetSelection(MemoSelection({0, 1}));
    Press(w.memo, "x");  // an edit that Undo could take back
    // Read-only is set after the x is typed, so that there is an undo step for the "undo" row to
    // be refused. The spy starts later still and counts nothing but what the row's keys cause.
    w.memo->SetReadOnly(true);
    QGuiApplication::clipboard()->setText("pasted");
    QSignalSpy spy(w.memo, &Memo::changed);
    Press(w.memo, keys);
    QCOMPARE(TextOf(*w.memo), QByteArray("axb\r\ncd\r\n"));
    QCOMPARE(spy.count(), 0);
    // Calls still change the lines.
    w.memo->Add("added");
    QCOMPARE(w.memo->Count(), size_t{3});
  }

  void readOnlyStillSelectsAndCopies() {
    Window w;
    w.memo->SetText("ab\r\ncd\r\n");
    w.memo->SetReadOnly(true);
    Press(w.memo, "<Down><S-End><C-C>");
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("cd"));
  }

  void mouseClickPlacesTheCaret_data() {
    QTest::addColumn<TextPosition>("target");
    QTest::newRow("first line") << TextPosition{0, 2};
    QTest::newRow("later line") << TextPosition{2, 4};
    QTest::newRow("line start") << TextPosition{1, 0};
  }
  void mouseClickPlacesTheCaret() {
    QFETCH(TextPosition, target);
    Window w;
    w.memo->SetText("first line\r\nsecond\r\nthird line\r\n");
    // Mouse events go to the viewport, whose coordinates CaretRect uses. The centre of the caret's
    // rectangle is on the boundary before the target column, so that column is the nearest one.
    QTest::mouseClick(w.memo->viewport(), Qt::LeftButton, {}, w.memo->CaretRect(target).center());
    QCOMPARE(w.memo->CaretPosition(), target);
    QVERIFY(w.memo->Selection().IsEmpty());
    // Typing shows that the position reported is also the one where edits happen: the '#' must
    // stand at the target column.
    Press(w.memo, "#");
    std::string line(w.memo->Line(target.line));
    QCOMPARE(line.at(target.column), '#');
  }

  void mouseSelects_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QByteArray>("selected");
    // Both gestures run from {0, 2} to {2, 2}: the end of "alpha", the whole middle line and the
    // first two letters of "gamma".
    QTest::newRow("drag across lines") << "drag" << QByteArray("pha\r\nbeta;x\r\nga");
    QTest::newRow("shift+click extends") << "shift" << QByteArray("pha\r\nbeta;x\r\nga");
    // The double click hits the 'e' of "beta;x". The word ends before the ';', which is not
    // selected.
    QTest::newRow("double click selects a word") << "double" << QByteArray("beta");
  }
  void mouseSelects() {
    QFETCH(QString, gesture);
    QFETCH(QByteArray, selected);
    Window w;
    w.memo->SetText("alpha\r\nbeta;x\r\ngamma\r\n");
    QWidget* view = w.memo->viewport();
    const QPoint from = w.memo->CaretRect({0, 2}).center();
    const QPoint to = w.memo->CaretRect({2, 2}).center();
    if (gesture == "drag") {
      QTest::mousePress(view, Qt::LeftButton, {}, from);
      // A stop on the way: the selection must follow the mouse to its last place while the anchor
      // stays where the button went down.
      QTest::mouseMove(view, w.memo->CaretRect({1, 3}).center());
      QTest::mouseMove(view, to);
      QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    } else if (gesture == "shift") {
      QTest::mouseClick(view, Qt::LeftButton, {}, from);
      QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, to);
    } else {
      QTest::mouseDClick(view, Qt::LeftButton, {}, CharCentre(*w.memo, {1, 1}));
    }
    QCOMPARE(QByteArray::fromStdString(w.memo->SelectedText()), selected);
  }

  void contextMenuOffersTheEditCommands() {
    Window w;
    w.memo->SetText("one\r\ntwo\r\n");
    QGuiApplication::clipboard()->setText("x");
    auto enabled = [&]() {
      // The caller owns the menu that is returned. A new one is made for each look, so the enabled
      // states are those of this moment.
      std::unique_ptr<QMenu> menu(w.memo->CreateStandardContextMenu());
      QStringList out;
      for (QAction* a : menu->actions()) {
        // An action's text may carry its key behind a tab, and just the part before it is
        // compared. The sign added tells enabled from disabled.
        if (!a->isSeparator()) out << a->text().section('\t', 0, 0) + (a->isEnabled() ? "+" : "-");
      }
      return out;
    };
    // SetText leaves nothing to undo, and with no selection there is nothing to cut, copy or
    // delete. Paste is enabled because the clipboard was filled above.
    QCOMPARE(enabled(),
             (QStringList{"&Undo-", "Cu&t-", "&Copy-", "&Paste+", "&Delete-", "Select &All+"}));
    w.memo->SetSelection(MemoSelection({0, 0}, {1, 1}));
    QCOMPARE(enabled(),
             (QStringList{"&Undo-", "Cu&t+", "&Copy+", "&Paste+", "&Delete+", "Select &All+"}));
    w.memo->SetReadOnly(true);
    QCOMPARE(enabled(),
             (QStringList{"&Undo-", "Cu&t-", "&Copy+", "&Paste-", "&Delete-", "Select &All+"}));
    w.memo->SetReadOnly(false);

    // Each command does what its key does.
    auto trigger = [&](const QString& text) {
      std::unique_ptr<QMenu> menu(w.memo->CreateStandardContextMenu());
      for (QAction* a : menu->actions()) {
        if (a->text().startsWith(text)) a->trigger();
      }
    };
    // The selection still runs from {0, 0} to {1, 1}, so the cut takes "one", the break and "t",
    // and leaves "wo".
    trigger("Cu&t");
    QCOMPARE(TextOf(*w.memo), QByteArray("wo\r\n"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("one\nt"));
    trigger("&Undo");
    QCOMPARE(TextOf(*w.memo), QByteArray("one\r\ntwo\r\n"));
    trigger("Select &All");
    trigger("&Delete");
    QCOMPARE(w.memo->Count(), size_t{0});
    // The clipboard still holds the text of the cut: neither Undo nor Delete has touched it.
    trigger("&Paste");
    QCOMPARE(TextOf(*w.memo), QByteArray("one\r\nt\r\n"));
  }

  // Actions added by the memo's owner follow its own items behind a separator, for as long as
  // they live; the menu going does not take them with it.
  void contextMenuShowsAddedActionsLast() {
    Window w;
    w.memo->SetText("one\r\n");
    // Setting a handler is what brings "Save As..." into the menu. The test above sets none and
    // finds no such item.
    w.memo->SetSaveHandler([] {});
    auto texts = [&]() {
      std::unique_ptr<QMenu> menu(w.memo->CreateStandardContextMenu());
      QStringList out;
      for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QString("-") : a->text().section('\t', 0, 0));
      return out;
    };
    const QStringList own{"&Undo",   "-", "Cu&t",        "&Copy", "&Paste",
                          "&Delete", "-", "Select &All", "-",     "Save As..."};
    QCOMPARE(texts(), own);
    auto* first = new QAction("First added", &w.top);
    auto* second = new QAction("Second added", &w.top);
    w.memo->AddContextMenuAction(first);
    w.memo->AddContextMenuAction(second);
    w.memo->AddContextMenuAction(first);  // once only
    QCOMPARE(texts(), own + QStringList({"-", "First added", "Second added"}));
    int triggered = 0;
    connect(second, &QAction::triggered, [&] { ++triggered; });
    {
      std::unique_ptr<QMenu> menu(w.memo->CreateStandardContextMenu());
      // The last item is the owner's action itself, not a copy: triggering it through the menu
      // fires the signal connected to second.
      menu->actions().last()->trigger();
    }
    QCOMPARE(triggered, 1);
    QCOMPARE(second->parent(), &w.top);
    delete first;
    QCOMPARE(texts(), own + QStringList({"-", "Second added"}));
    // With the last added action gone, its separator must go as well, which leaves the plain list.
    delete second;
    QCOMPARE(texts(), own);
  }

  // While an update is open the memo neither repaints nor signals; EndUpdate does both once.
  void updateHoldsRepaintsAndSignals() {
    Window w;
    // A window that is not on screen gets no paint events, and a count of 0 would then prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&w.top));
    int paints = 0;
    struct Counter : QObject {
      int* n;
      explicit Counter(int* count) : n(count) {}
      bool eventFilter(QObject*, QEvent* e) override {
        // Counts the paint events that reach the viewport. Returning false passes each one on, so
        // the memo paints as usual.
        if (e->type() == QEvent::Paint) ++*n;
        return false;
      }
    } counter(&paints);
    w.memo->viewport()->installEventFilter(&counter);
    QSignalSpy spy(w.memo, &Memo::changed);
    const int range_before = w.memo->verticalScrollBar()->maximum();

    w.memo->BeginUpdate();
    w.memo->BeginUpdate();  // nested
    for (int i = 0; i < 1000; ++i)
      w.memo->Add("line " + std::to_string(i));
    // Asks for a paint at once, and the wait then gives queued paints their chance. Both happen
    // inside the update, so either would show in the count.
    w.memo->viewport()->repaint();
    QTest::qWait(30);
    // Closes the inner update alone. The outer one is still open, so paints, signal and scroll
    // range must remain held, although Count() already sees the 1000 lines.
    w.memo->EndUpdate();
    QCOMPARE(paints, 0);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(w.memo->verticalScrollBar()->maximum(), range_before);
    QCOMPARE(w.memo->Count(), size_t{1000});

    w.memo->EndUpdate();
    QCOMPARE(spy.count(), 1);
    QVERIFY(w.memo->verticalScrollBar()->maximum() > 900);
    // The repaint may be queued rather than done inside EndUpdate, so the check runs the event
    // loop until it comes.
    QTRY_VERIFY(paints > 0);
    // The caret followed the adds to the end, and the view with it.
    QCOMPARE(w.memo->CaretPosition(), (TextPosition{1000, 0}));
    QCOMPARE(w.memo->verticalScrollBar()->value(), w.memo->verticalScrollBar()->maximum());

    w.memo->BeginUpdate();
    w.memo->EndUpdate();
    QCOMPARE(spy.count(), 1);  // nothing changed, nothing signalled
  }

  void everyUserEditSignalsOnce() {
    Window w;
    QSignalSpy spy(w.memo, &Memo::changed);
    Press(w.memo, "ab<Enter><Backspace><C-A><C-X><C-V><C-Z>");
    // Seven edits: a, b, Enter, Backspace, cut, paste and undo. Ctrl+A in the middle changes no
    // text and does not count, nor do the keys of the next script.
    QCOMPARE(spy.count(), 7);
    Press(w.memo, "<Left><Home><S-End><C-C>");
    QCOMPARE(spy.count(), 7);
  }

  void pageKeysMoveByTheVisibleLines() {
    Window w;
    for (int i = 0; i < 200; ++i)
      w.memo->Add(std::to_string(i));
    // Add takes the caret along to the end, so it is put back to {0, 0} before paging.
    w.memo->SetSelection(MemoSelection(TextPosition{}));
    const int page = (w.memo->viewport()->height() - 1) / w.memo->LineHeight();
    Press(w.memo, "<PgDn>");
    QCOMPARE(w.memo->CaretPosition().line, static_cast<size_t>(page));
    QVERIFY(w.memo->FirstVisibleLine() > 0);
    Press(w.memo, "<S-PgDn>");
    QCOMPARE(w.memo->Selection().anchor().line, static_cast<size_t>(page));
    QCOMPARE(w.memo->CaretPosition().line, static_cast<size_t>(2 * page));
    Press(w.memo, "<PgUp><PgUp><PgUp>");
    QCOMPARE(w.memo->CaretPosition().line, size_t{0});
    QCOMPARE(w.memo->FirstVisibleLine(), size_t{0});
  }

  void draggingPastTheEdgeScrolls() {
    Window w;
    for (int i = 0; i < 200; ++i)
      w.memo->Add("line " + std::to_string(i));
    w.memo->SetSelection(MemoSelection(TextPosition{}));
    QWidget* view = w.memo->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(0, 5));
    // One single move to 20 pixels below the viewport. No further mouse events follow, so the memo
    // has to keep scrolling by itself while the button is held.
    QTest::mouseMove(view, QPoint(5, view->height() + 20));
    QTRY_VERIFY(w.memo->FirstVisibleLine() > 10);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(5, view->height() + 20));
    const size_t top = w.memo->FirstVisibleLine();
    // Long enough for a scroll step that is still running to show itself.
    QTest::qWait(120);
    QCOMPARE(w.memo->FirstVisibleLine(), top);  // released: the scrolling stops
    QCOMPARE(w.memo->Selection().anchor(), (TextPosition{0, 0}));
    QVERIFY(w.memo->CaretPosition().line >= top);
  }

  void longLinesScrollSideways() {
    Window w;
    w.memo->SetText("short\r\n");
    QVERIFY(!w.memo->horizontalScrollBar()->isVisible());
    w.memo->SetText(std::string(2000, 'w') + "\r\nshort\r\n");
    QTRY_VERIFY(w.memo->horizontalScrollBar()->isVisible());
    QVERIFY(w.memo->horizontalScrollBar()->maximum() > 0);
    Press(w.memo, "<End>");
    const QRect caret = w.memo->CaretRect(w.memo->CaretPosition());
    // CaretRect gives viewport coordinates, so the whole caret lies inside this rectangle only
    // when the view has scrolled along with it.
    QVERIFY(w.memo->viewport()->rect().contains(caret));
    Press(w.memo, "<Home>");
    QCOMPARE(w.memo->horizontalScrollBar()->value(), 0);
  }

  void wheelScrollsTheLines() {
    Window w;
    for (int i = 0; i < 200; ++i)
      w.memo->Add(std::to_string(i));
    w.memo->SetSelection(MemoSelection(TextPosition{}));
    // An angle delta of -120 is one notch of a common wheel, turned down. It must scroll by the
    // number of lines set for the application, 3 for instance.
    QWheelEvent wheel(QPointF(10, 10), w.memo->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.memo->viewport(), &wheel);
    QCOMPARE(w.memo->FirstVisibleLine(), static_cast<size_t>(QApplication::wheelScrollLines()));
  }

  // Keys the memo does not use reach the window: Alt mnemonics and Ctrl shortcuts.
  void windowShortcutsStillWork() {
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    // The button is a child of the window but not in its layout. A child added after its parent
    // was shown stays hidden until show(), and a hidden button answers no mnemonic.
    auto* button = new QPushButton("&Go", &w.top);
    button->show();
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto* shortcut = new QShortcut(QKeySequence("Ctrl+B"), &w.top);
    int shortcuts = 0;
    connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    w.memo->setFocus();
    QTest::keyClick(w.memo, Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(w.memo, Qt::Key_B, Qt::ControlModifier);
    QTRY_COMPARE(clicks, 1);  // a mnemonic clicks the button after a short animation
    QCOMPARE(shortcuts, 1);
    QCOMPARE(TextOf(*w.memo), QByteArray());
  }

  // The keys of the memo's table are its own: a window shortcut on the same key does not fire
  // while the memo has the focus. Every other key still reaches the window's shortcuts.
  void memoKeysAreNoWindowShortcuts_data() {
    QTest::addColumn<QKeySequence>("key");
    // True means that the window's shortcut must stay silent, false that it must fire once. The
    // column says nothing about what the memo does with the key.
    QTest::addColumn<bool>("memo_keeps");
    auto row = [](const char* name, QKeySequence key, bool keeps) {
      QTest::newRow(name) << key << keeps;
    };
    row("Ctrl+A", QKeySequence("Ctrl+A"), true);
    row("Ctrl+C", QKeySequence("Ctrl+C"), true);
    row("Ctrl+V", QKeySequence("Ctrl+V"), true);
    row("Ctrl+Z", QKeySequence("Ctrl+Z"), true);
    row("Shift+End", QKeySequence("Shift+End"), true);
    row("Ctrl+Left", QKeySequence("Ctrl+Left"), true);
    row("Backspace", QKeySequence(Qt::Key_Backspace), true);
    row("Delete", QKeySequence(Qt::Key_Delete), true);
    row("Return", QKeySequence(Qt::Key_Return), true);
    row("a letter", QKeySequence("X"), true);
    row("Alt+Left, which the memo leaves alone", QKeySequence("Alt+Left"), true);
    // Modifiers belong to the key: Return and Ctrl+Z are kept from the window, while Ctrl+Return
    // and Ctrl+Shift+Z reach it.
    row("Ctrl+Return", QKeySequence("Ctrl+Return"), false);
    row("Ctrl+B", QKeySequence("Ctrl+B"), false);
    row("Ctrl+Shift+Z", QKeySequence("Ctrl+Shift+Z"), false);
    row("F5", QKeySequence(Qt::Key_F5), false);
    row("Escape", QKeySequence(Qt::Key_Escape), false);
  }
  void memoKeysAreNoWindowShortcuts() {
    QFETCH(QKeySequence, key);
    QFETCH(bool, memo_keeps);
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    w.memo->SetText("ab cd\r\n");
    // The caret stands in the middle of the line, so Backspace, Delete, Shift+End and Ctrl+Left
    // each have something to act on.
    w.memo->SetSelection(MemoSelection({0, 2}));
    auto* shortcut = new QShortcut(key, &w.top);
    int fired = 0;
    connect(shortcut, &QShortcut::activated, [&] { ++fired; });
    w.memo->setFocus();
    QTest::keySequence(w.memo, key);
    QCOMPARE(fired, memo_keeps ? 0 : 1);
  }

  void focusAndNamesWorkLikeOtherWidgets() {
    Window w;
    QVERIFY(QTest::qWaitForWindowActive(&w.top));
    w.memo->setFocus();
    QVERIFY(w.memo->hasFocus());
    // Tab moves the focus on instead of typing a tab character, as the empty text below confirms.
    QTest::keyClick(w.memo, Qt::Key_Tab);
    QVERIFY(w.next->hasFocus());
    QCOMPARE(TextOf(*w.memo), QByteArray());
    QTest::mouseClick(w.memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(w.memo->hasFocus());
    // The focus frame: the frame's edge is drawn in the highlight colour only while focused.
    const QColor highlight = w.memo->palette().color(QPalette::Highlight);
    // The leftmost pixel at half height belongs to the frame and is clear of its corners.
    const QPoint edge(0, w.memo->height() / 2);
    QCOMPARE(w.memo->grab().toImage().pixelColor(edge), highlight);
    w.next->setFocus();
    QVERIFY(w.memo->grab().toImage().pixelColor(edge) != highlight);
    // The object name is for code; a screen reader hears the name a person reads.
    w.memo->setObjectName("M_Lookup");
    QCOMPARE(w.memo->accessibleName(), QString());
    w.memo->setAccessibleName("Print or paste BINs below");
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.memo);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QString("Print or paste BINs below"));
  }

  // The selection is painted in the palette's highlight colours.
  void selectionUsesThePaletteColours() {
    Window w;
    QPalette palette = w.memo->palette();
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    palette.setColor(QPalette::Base, QColor(250, 250, 250));
    w.memo->setPalette(palette);
    w.memo->SetText("MMMM MMMM\r\n");
    w.memo->SetSelection(MemoSelection({0, 0}, {0, 4}));
    const QImage image = w.memo->viewport()->grab().toImage();
    const QRect caret_end = w.memo->CaretRect({0, 4});
    // Samples halfway along the selected letters, one pixel below the line's top, where the
    // background shows above the letters. The second point lies 20 pixels behind the end of the
    // text.
    const QPoint inside(caret_end.x() / 2, caret_end.top() + 1);
    const QPoint outside(w.memo->CaretRect({0, 9}).x() + 20, caret_end.top() + 1);
    QCOMPARE(image.pixelColor(inside), QColor(10, 200, 30));
    QCOMPARE(image.pixelColor(outside), QColor(250, 250, 250));
  }

  // A line scrolled far to the right is painted where its carets lie: after thousands of bytes
  // of several widths and tabs that are not drawn, its selection starts and ends at their x.
  void scrolledLineIsPaintedInPlace() {
    Window w;
    QPalette palette = w.memo->palette();
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    palette.setColor(QPalette::Base, QColor(250, 250, 250));
    w.memo->setPalette(palette);
    std::string line;
    for (int i = 0; i < 1000; ++i)
      line += i % 7 == 0 ? "iW\tm." : "iW m.";
    line += "MMMMMMMM MMMMMMMM";
    w.memo->SetText(line + "\r\n");
    // The line has 5017 bytes: 1000 pieces of 5 and a tail of 17. The selection covers bytes 5004
    // to 5011: four M, the blank and three M.
    const size_t from = line.size() - 13;
    const size_t to = line.size() - 5;
    w.memo->SetSelection(MemoSelection({0, from}, {0, to}));
    // SetSelection brings the caret into view, which scrolls the line by more than 1000 pixels and
    // leaves most of it off the left edge.
    QVERIFY(w.memo->horizontalScrollBar()->value() > 1000);
    const QImage image = w.memo->viewport()->grab().toImage();
    const QRect start = w.memo->CaretRect({0, from});
    const QRect end = w.memo->CaretRect({0, to});
    QVERIFY(start.x() > 10 && end.x() < w.memo->viewport()->width() - 10);
    const int y = start.top() + 1;
    // Two samples just inside the selection's ends and two just outside. If painting and CaretRect
    // drift apart by more than a few pixels, one of the four gets the wrong colour.
    QCOMPARE(image.pixelColor(start.x() + 2, y), QColor(10, 200, 30));
    QCOMPARE(image.pixelColor(end.x() - 3, y), QColor(10, 200, 30));
    QCOMPARE(image.pixelColor(start.x() - 3, y), QColor(250, 250, 250));
    QCOMPARE(image.pixelColor(end.x() + 3, y), QColor(250, 250, 250));
  }

  void largePasteGoesInWhole() {
    Window w;
    w.memo->SetText("head\r\ntail\r\n");
    std::string big;
    for (int i = 0; i < 100000; ++i)
      big += "paste " + std::to_string(i) + "\n";
    QGuiApplication::clipboard()->setText(dravello::AnsiToQString(big));
    // Pasting at {1, 0} goes in before "tail". The pasted text ends with a break, so "tail" stays
    // a line of its own, at 1 + 100000, with the caret in front of it.
    w.memo->SetSelection(MemoSelection({1, 0}));
    Press(w.memo, "<C-V>");
    QCOMPARE(w.memo->Count(), size_t{100002});
    QCOMPARE(std::string(w.memo->Line(1)), std::string("paste 0"));
    QCOMPARE(std::string(w.memo->Line(100000)), std::string("paste 99999"));
    QCOMPARE(std::string(w.memo->Line(100001)), std::string("tail"));
    QCOMPARE(w.memo->CaretPosition(), (TextPosition{100001, 0}));
    Press(w.memo, "<C-Z>");
    QCOMPARE(TextOf(*w.memo), QByteArray("head\r\ntail\r\n"));
  }
};

QTEST_MAIN(MemoEditingTest)
#include "memo_editing_test.moc"
