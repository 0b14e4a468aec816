// Shared by the program's tests: fake services, a temporary program directory, the fixture
// database, and helpers that drive the real window through its widgets.
#ifndef DRAVELLO_TESTS_APP_APP_TEST_SUPPORT_H_
#define DRAVELLO_TESTS_APP_APP_TEST_SUPPORT_H_

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/controls.h"
#include "app/controls/drop_down_list.h"
#include "app/controls/memo/memo.h"
#include "app/main_window.h"
#include "app/platform/services.h"

namespace dravello::testing {

// Services that answer without a person and record what the program asked for.
class FakeServices : public Services {
 public:
  enum class Kind { kMessage, kError, kChoose, kChooseOpen, kOpen, kExit };
  struct Call {
    Kind kind;
    QString text;
    int code = 0;
  };

  void ShowMessage(QWidget*, const QString& text) override {
    calls.push_back({Kind::kMessage, text});
    if (on_message) on_message(text);
  }
  void ShowError(QWidget*, const QString& text) override { calls.push_back({Kind::kError, text}); }
  std::optional<QString> ChooseSaveFile(QWidget*, const SaveFileRequest& request) override {
    calls.push_back({Kind::kChoose, request.directory});
    requests.push_back(request);
    return save_answer;
  }
  std::optional<QString> ChooseOpenFile(QWidget*, const OpenFileRequest& request) override {
    calls.push_back({Kind::kChooseOpen, request.directory});
    open_requests.push_back(request);
    if (open_answers.isEmpty()) return std::nullopt;
    const QString answer = open_answers.takeFirst();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
  }
  void OpenUrl(const QString& url) override { calls.push_back({Kind::kOpen, url}); }
  void Exit(int code) override { calls.push_back({Kind::kExit, QString(), code}); }

  std::vector<QString> Texts(Kind kind) const {
    std::vector<QString> out;
    for (const Call& c : calls) {
      if (c.kind == kind) out.push_back(c.text);
    }
    return out;
  }
  std::vector<QString> Errors() const { return Texts(Kind::kError); }
  std::vector<QString> Messages() const { return Texts(Kind::kMessage); }

  std::vector<Call> calls;
  std::vector<SaveFileRequest> requests;
  std::optional<QString> save_answer;  // what the save dialog answers; nothing: cancelled
  std::vector<OpenFileRequest> open_requests;
  // What the open dialogs answer, one each in turn; an empty text, or none left: cancelled.
  QStringList open_answers;
  std::function<void(const QString&)> on_message;
};

// The fixture database: a heading line, records of several brands, types and countries
// (small letters in the file, a country outside the built-in list, a BIN below 200000, a
// record without types), and a trailing blank line.
inline const char kFixtureDatabase[] =
    "BIN;BRAND;BANK;TYPE1;TYPE2;COUNTRY;A2;A3;NUM;X;Y\r\n"
    "150000;PRIVATE;BANK F;CREDIT;;UNITED STATES;US;USA;840;;\r\n"
    "400000;VISA;BANK A;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;\r\n"
    "410000;VISA;BANK G;;;UNITED STATES;US;USA;840;;\r\n"
    "420000;VISA;BANK H;credit;Gold;UNITED STATES;US;USA;840;;\r\n"
    "493600;SWITCH/MAESTRO;BANK B;DEBIT;;UNITED KINGDOM;GB;GBR;826;;\r\n"
    "500100;MAESTRO;BANK C;DEBIT;GOLD;GERMANY;DE;DEU;276;;\r\n"
    "510000;MASTERCARD;BANK D;CREDIT;PLATINUM;FRANCE;FR;FRA;250;;\r\n"
    "520000;MasterCard;Bank E;Prepaid;Standard;Ruritania;RT;RTA;0042;;\r\n"
    "\r\n";

// The result lines of the fixture's records, by BIN.
inline const char kLine150000[] = "150000;UNKNOWN BRAND;BANK F;CREDIT;;UNITED STATES;US;USA;840;;";
inline const char kLine400000[] = "400000;VISA;BANK A;CREDIT;CLASSIC;UNITED KINGDOM;GB;GBR;826;;";
inline const char kLine410000[] = "410000;VISA;BANK G;;;UNITED STATES;US;USA;840;;";
inline const char kLine420000[] = "420000;VISA;BANK H;CREDIT;GOLD;UNITED STATES;US;USA;840;;";
inline const char kLine493600[] = "493600;SWITCH/MAESTRO;BANK B;DEBIT;;UNITED KINGDOM;GB;GBR;826;;";
inline const char kLine500100[] = "500100;MAESTRO;BANK C;DEBIT;GOLD;GERMANY;DE;DEU;276;;";
inline const char kLine510000[] = "510000;MASTERCARD;BANK D;CREDIT;PLATINUM;FRANCE;FR;FRA;250;;";
inline const char kLine520000[] = "520000;MASTERCARD;BANK E;PREPAID;STANDARD;RURITANIA;RT;RTA;42;;";

inline void WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

inline std::string ReadFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::string();
  return f.readAll().toStdString();
}

// The lines of a memo.
inline std::vector<std::string> Lines(const Memo& memo) {
  std::vector<std::string> out;
  for (size_t i = 0; i < memo.Count(); ++i)
    out.emplace_back(memo.Line(i));
  return out;
}

inline std::vector<std::string> Entries(const QComboBox* box) {
  const auto* list = qobject_cast<const DropDownList*>(box);
  return list ? list->Entries() : std::vector<std::string>();
}

// A program directory in a temporary folder and the window started on it.
class Program {
 public:
  Program() {
    InitControls();
    QVERIFY(dir_.isValid());
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Put(const QString& name, const std::string& bytes) { WriteFile(Path(name), bytes); }
  void PutIni(const std::string& text) { Put(QStringLiteral("Dravello.ini"), text); }
  void PutDatabase(const QString& name = QStringLiteral("bins_iso_demo.csv"),
                   const std::string& bytes = kFixtureDatabase) {
    Put(name, bytes);
  }
  std::string Ini() const { return ReadFile(Path(QStringLiteral("Dravello.ini"))); }

  // Creates the window (its timer stopped, so each test decides when a tick comes).
  void Start() {
    form_ = std::make_unique<TForm1>(services, dir_.path());
    form_->Timer1()->stop();
    form_->show();
  }
  // One tick of Timer1, through the timer's own connection (with its error guard).
  void Tick() {
    QVERIFY(QMetaObject::invokeMethod(form_->Timer1(), "timeout", Qt::DirectConnection));
  }
  // Creates the window and runs its first tick: the start-up load.
  void StartAndLoad() {
    Start();
    Tick();
  }

  TForm1& form() { return *form_; }
  template <typename T>
  T* Find(const char* name) {
    T* w = form_->findChild<T*>(QString::fromLatin1(name));
    if (!w) qWarning("no widget %s", name);
    return w;
  }
  Memo* MemoNamed(const char* name) { return Find<Memo>(name); }
  DropDownList* Selector(const char* name) { return Find<DropDownList>(name); }
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
  QLabel* Label(const char* name) { return Find<QLabel>(name); }

  // Picks entry text in a selector as the user does (the change event follows).
  void Pick(const char* selector, const std::string& text) {
    DropDownList* list = Selector(selector);
    const int i = list->Find(text);
    QVERIFY2(i >= 0, text.c_str());
    list->setCurrentIndex(i);
    emit list->activated(i);
  }
  void Click(const char* button) { QTest::mouseClick(Button(button), Qt::LeftButton); }

  FakeServices services;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<TForm1> form_;
};

}  // namespace dravello::testing

#endif  // DRAVELLO_TESTS_APP_APP_TEST_SUPPORT_H_
