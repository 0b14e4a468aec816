// The memo's key table: which command each key gives, and which keys it leaves to the window.
#include "app/controls/memo/memo_keys.h"

#include <QKeyEvent>
#include <QTest>
#include <optional>

using dravello::MemoCommand;
using dravello::MemoKeyCommandFor;

// Each table row is a key press with the answer expected for it; the test slot builds the event
// from the row and compares what MemoKeyCommandFor returns. The table carries its values by their
// metatype, so the key, modifier and command types are declared here, before addColumn and QFETCH
// name them.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
Q_DECLARE_METATYPE(MemoCommand)

class MemoKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void commandOfEachKey_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("has_command");
    QTest::addColumn<MemoCommand>("command");
    QTest::addColumn<bool>("extend");
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    // An absent command is split over two columns: has_command says that there is none, and kKeep
    // merely fills the command column. The Ctrl+B row thus stores false, kKeep, false, while
    // Alt+Left stores true, kKeep, false, which is a different answer.
    auto row = [](const char* name, Qt::Key key, Qt::KeyboardModifiers mods, const char* text,
                  std::optional<MemoCommand> command, bool extend = false) {
      // Values go in by the order of the addColumn calls, so a new column must take the same place
      // in both. Latin-1 turns the byte E9 of the AltGr row into the one character U+00E9.
      QTest::newRow(name) << key << mods << QString::fromLatin1(text) << command.has_value()
                          << command.value_or(MemoCommand::kKeep) << extend;
    };
    row("Right", Qt::Key_Right, none, "", MemoCommand::kNextChar);
    row("Shift+Right selects", Qt::Key_Right, shift, "", MemoCommand::kNextChar, true);
    row("Ctrl+Left", Qt::Key_Left, ctrl, "", MemoCommand::kPreviousWord);
    row("Ctrl+Shift+Right", Qt::Key_Right, ctrl | shift, "", MemoCommand::kNextWord, true);
    row("Down", Qt::Key_Down, none, "", MemoCommand::kNextLine);
    row("Shift+PgDn", Qt::Key_PageDown, shift, "", MemoCommand::kNextPage, true);
    row("PgUp", Qt::Key_PageUp, none, "", MemoCommand::kPreviousPage);
    row("Home", Qt::Key_Home, none, "", MemoCommand::kLineStart);
    row("Shift+End", Qt::Key_End, shift, "", MemoCommand::kLineEnd, true);
    row("Ctrl+Home", Qt::Key_Home, ctrl, "", MemoCommand::kDocumentStart);
    row("Ctrl+Shift+End", Qt::Key_End, ctrl | shift, "", MemoCommand::kDocumentEnd, true);
    // Ctrl with a letter carries a control character as its text, 1 for A and 3 for C, so a key
    // press that has text is not yet typing.
    row("Ctrl+A", Qt::Key_A, ctrl, "\x01", MemoCommand::kSelectAll);
    row("Ctrl+C", Qt::Key_C, ctrl, "\x03", MemoCommand::kCopy);
    row("Ctrl+X", Qt::Key_X, ctrl, "\x18", MemoCommand::kCut);
    row("Shift+Delete cuts", Qt::Key_Delete, shift, "", MemoCommand::kCut);
    row("Ctrl+V", Qt::Key_V, ctrl, "\x16", MemoCommand::kPaste);
    row("Ctrl+Z", Qt::Key_Z, ctrl, "\x1a", MemoCommand::kUndo);
    row("Ctrl+Backspace", Qt::Key_Backspace, ctrl, "", MemoCommand::kDeleteWordBefore);
    row("Ctrl+Delete", Qt::Key_Delete, ctrl, "", MemoCommand::kDeleteWordAfter);
    row("Backspace", Qt::Key_Backspace, none, "\b", MemoCommand::kDeleteCharBefore);
    // Shift selects only with the keys that move the caret: here extend stays false and the
    // command is that of plain Backspace.
    row("Shift+Backspace", Qt::Key_Backspace, shift, "\b", MemoCommand::kDeleteCharBefore);
    row("Delete", Qt::Key_Delete, none, "\x7f", MemoCommand::kDeleteCharAfter);
    row("Return", Qt::Key_Return, none, "\r", MemoCommand::kLineBreak);
    row("Shift+Return", Qt::Key_Return, shift, "\r", MemoCommand::kLineBreak);
    row("keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", MemoCommand::kLineBreak);
    row("a letter", Qt::Key_A, none, "a", MemoCommand::kTypeText);
    row("a capital", Qt::Key_A, shift, "A", MemoCommand::kTypeText);
    // Ctrl alone or Alt alone with a letter does not type, but both together with a printable text
    // do.
    row("AltGr (Ctrl+Alt) types", Qt::Key_E, ctrl | alt, "\xe9", MemoCommand::kTypeText);
    row("Alt+Left is kept from shortcuts", Qt::Key_Left, alt, "", MemoCommand::kKeep);
    row("Alt+Delete is kept from shortcuts", Qt::Key_Delete, alt, "", MemoCommand::kKeep);
    row("Ctrl+Return goes to the window", Qt::Key_Return, ctrl, "\r", std::nullopt);
    row("Alt+letter (a mnemonic) goes to the window", Qt::Key_G, alt, "g", std::nullopt);
    row("Ctrl+B goes to the window", Qt::Key_B, ctrl, "\x02", std::nullopt);
    row("F5 goes to the window", Qt::Key_F5, none, "", std::nullopt);
    row("Tab goes to the window", Qt::Key_Tab, none, "\t", std::nullopt);
    row("Escape goes to the window", Qt::Key_Escape, none, "\x1b", std::nullopt);
  }
  void commandOfEachKey() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QString, text);
    QFETCH(bool, has_command);
    QFETCH(MemoCommand, command);
    QFETCH(bool, extend);
    const QKeyEvent event(QEvent::KeyPress, key, mods, text);
    const auto got = MemoKeyCommandFor(event);
    QCOMPARE(got.has_value(), has_command);
    // Past this point both sides have a command. Rows without one end here, as their command and
    // extend columns hold only fillers.
    if (!got) return;
    QCOMPARE(int(got->command), int(command));
    QCOMPARE(got->extend, extend);
  }
};

QTEST_MAIN(MemoKeysTest)
#include "memo_keys_test.moc"
