// The program's message and error boxes (QtServices) as the user sees them: the real QMessageBox,
// found among the top-level widgets while it is up.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/platform/services.h"

namespace dravello::testing {

class MessageBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // A file name that looks like markup is shown as it is: not styled, no link.
  void TextIsShownAsPlainText_data() {
    QTest::addColumn<bool>("error");
    QTest::newRow("message box") << false;
    QTest::newRow("error box") << true;
  }
  void TextIsShownAsPlainText() {
    QFETCH(bool, error);
    const QString text = QStringLiteral(
        "Cannot create file \"/tmp/<b>bold</b><a href=\"http://example.com\">link</a>.csv\". "
        "Permission denied");
    bool found = false;
    Qt::TextFormat box_format = Qt::AutoText;
    Qt::TextFormat label_format = Qt::AutoText;
    QString shown;
    QString caption;
    // Runs inside the box's own event loop, once it is up.
    QTimer::singleShot(0, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box == nullptr || !box->isVisible()) continue;
        found = true;
        box_format = box->textFormat();
        caption = box->windowTitle();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
          label_format = label->textFormat();
          shown = label->text();
        }
        box->button(QMessageBox::Ok)->click();
      }
      // Whatever else is up must not keep the test waiting.
      if (!found && QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
    });
    QtServices services;
    if (error) {
      services.ShowError(nullptr, text);
    } else {
      services.ShowMessage(nullptr, text);
    }
    QVERIFY(found);
    QCOMPARE(box_format, Qt::PlainText);
    QCOMPARE(label_format, Qt::PlainText);
    QCOMPARE(shown, text);
    QCOMPARE(caption, QStringLiteral("Dravello database"));
  }
};

}  // namespace dravello::testing

QTEST_MAIN(dravello::testing::MessageBoxTest)
#include "message_box_test.moc"
