// The main window: the page control with its four pages, the 400 ms timer that keeps the Filter
// button and the counters current, and the start-up load run by the timer's first tick.
// Ctrl+Tab and Ctrl+Shift+Tab go to the next and the previous page (not while a filter run or a
// lookup is going on); a page that opens puts the focus on its first control, unless the focus is
// on the page tabs.
#ifndef DRAVELLO_APP_MAIN_WINDOW_H_
#define DRAVELLO_APP_MAIN_WINDOW_H_

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/pages/app_state.h"
#include "app/pages/database_host.h"
#include "app/platform/data_folder.h"
#include "app/platform/services.h"
#include "data/bin_database.h"

class QTabWidget;
class QTimer;

namespace dravello {

class AboutPage;
class BinDatabasePage;
class BulkLookupPage;
class FilterPage;
class IniFile;
class Page;
class TWaitForm;

class TForm1 : public QWidget, public DatabaseHost {
  Q_OBJECT

 public:
  // program_dir is where the configuration and database files lie (the program's own directory
  // in the program; tests give a temporary one). The timer starts counting at once.
  explicit TForm1(Services& services,
                  const QString& program_dir = QCoreApplication::applicationDirPath(),
                  QWidget* parent = nullptr);
  // Works in folder.path, which the messages name as folder says: the program's directory, or
  // the user's data folder; a first run whose copy there failed says so and ends.
  TForm1(Services& services, const DataFolder& folder, QWidget* parent = nullptr);
  ~TForm1() override;

  // Timer1's handler: pumps, runs StartupLoad on the first tick, pumps, then sets B_Filter's
  // enabled state and the four counters.
  void Timer1Timer();
  // Reads the configuration, loads the database behind the wait window and fills the selectors.
  // Errors are raised to the caller; the wait window and the hourglass are gone whenever it ends.
  void StartupLoad();

  // DatabaseHost. OpenDatabase does nothing while the start-up load or another open is going on.
  // The configuration file then gets the lists and, for Korvessa, the file's name when it lies
  // in the data folder, else its absolute path. A name the configuration file could not give
  // back as it is (a line break in it, blanks or quotes around it) is refused before the load.
  void OpenDatabase(const QString& file_name) override;
  void RunBehindWaitWindow(const std::function<void()>& work) override;

  bool LoadedFlag() const { return state_.loaded_flag; }
  int64_t TickCount() const { return tick_count_; }
  const BinStore& Store() const { return database_->Store(); }
  const BinDatabase& Database() const { return *database_; }
  const QString& ProgramDir() const { return state_.program_dir; }

  TWaitForm* WaitForm() const { return wait_form_.get(); }
  BinDatabasePage* BinPage() const { return bin_page_; }
  FilterPage* Filter() const { return filter_page_; }
  BulkLookupPage* BulkLookup() const { return bulk_page_; }
  AboutPage* About() const { return about_page_; }
  QTimer* Timer1() const { return timer1_; }

 private:
  void BuildPages();
  // Adds page to the page control after the others, under its caption.
  template <typename P>
  P* AddPage(P* page);
  // Opens the page step pages on from the current one, wrapping round.
  void TurnPage(int step);
  // The focus goes to the opening control of the page at index, unless it is on the tabs.
  void FocusPage(int index);
  // File name of name within the program directory, as bytes; "\" or "/" may separate folders in
  // name, whose bytes are taken as they are. An absolute name ("/...", or on Windows a drive
  // letter, a colon and a separator) is taken as it is.
  std::string ProgramPath(const std::string& name) const;
  // What Korvessa says for the database file at file_name.
  std::string ConfiguredName(const QString& file_name) const;
  // The configuration file, opened on first use.
  IniFile& Config();
  // Shows text, then closes the window and ends the process with exit code 0.
  void EndWithMessage(const QString& text);
  // The steps of StartupLoad.
  // Whether path is a folder, file or link of another user (a root run with that user's home):
  // it is neither read nor written, and the program ends with a message that names it, for
  // links planted there would lead to files that user may not touch.
  bool RefusedAsOthers(const std::string& path);
  // Opens the configuration into ini_ and reads the database's name into database_name_; a first
  // run (config_existed_ false) writes the demo database's name. False when the program ends on
  // a file of another user.
  bool ReadStartupConfig();
  // Loads database_path into database_ on every core and shows its lines on the first page, also
  // when the load fails part way; a RangeError is thrown as its message.
  void LoadStartupDatabase(const std::string& database_path);

  std::shared_ptr<BinDatabase> database_;  // the one state_.database reads
  AppState state_;
  std::unique_ptr<TWaitForm> wait_form_;
  std::unique_ptr<IniFile> ini_;
  QTabWidget* page_control_ = nullptr;
  std::vector<Page*> pages_;  // in the order of their tabs
  BinDatabasePage* bin_page_ = nullptr;
  FilterPage* filter_page_ = nullptr;
  BulkLookupPage* bulk_page_ = nullptr;
  AboutPage* about_page_ = nullptr;
  QTimer* timer1_ = nullptr;
  int64_t tick_count_ = 0;
  DataFolder folder_;
  bool config_existed_ = false;
  bool exiting_ = false;
  std::string database_name_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_MAIN_WINDOW_H_
