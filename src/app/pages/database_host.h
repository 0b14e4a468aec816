// What the BIN Database page's Open and Import ask of the window that owns the database.
#ifndef DRAVELLO_APP_PAGES_DATABASE_HOST_H_
#define DRAVELLO_APP_PAGES_DATABASE_HOST_H_

#include <QString>
#include <functional>

namespace dravello {

class DatabaseHost {
 public:
  // Stops a filter run or a lookup going on, as Esc does, then loads the database file behind
  // the wait window and the hourglass. Only when it loads without error does it replace the
  // loaded database: every page drops what it showed of the old one, the selectors get the new
  // data's lists, and the configuration file names the file and holds the lists. Throws the
  // load's error (the loaded database, the selectors and the configuration then untouched).
  virtual void OpenDatabase(const QString& file_name) = 0;
  // Runs work behind the wait window and the hourglass, which go when it ends, also by an error.
  virtual void RunBehindWaitWindow(const std::function<void()>& work) = 0;

 protected:
  ~DatabaseHost() = default;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_DATABASE_HOST_H_
