// One page of the main window's page control. A page builds and wires its own controls; the
// window knows it only through this interface: it adds the page under its caption, focuses its
// opening control when the page opens, lets it refresh on every timer tick, stops its run before
// the database is replaced, and tells it when the database has been replaced.
#ifndef DRAVELLO_APP_PAGES_PAGE_H_
#define DRAVELLO_APP_PAGES_PAGE_H_

#include <QString>
#include <QWidget>

namespace dravello {

class Page : public QWidget {
  Q_OBJECT

 public:
  // object_name: the page's name (TabSheetN); caption: its tab's text.
  Page(const char* object_name, const QString& caption, QWidget* parent = nullptr);

  // The text of the page's tab.
  const QString& Caption() const { return caption_; }

  // The control that takes the focus when the page opens.
  virtual QWidget* OpeningFocus() const = 0;
  // The timer's share, every 400 ms: the page's counters and the enabled states that follow
  // them. The default does nothing.
  virtual void RefreshCounters() {}
  // Starts the page's run as its key does (F5): nothing while a filter run or a lookup is going
  // on, nor on a page without a run (the default).
  virtual void StartRun() {}
  // Stops the page's run in progress at its next pump, as Esc does; what it found so far stays.
  // Nothing when no run is going on (the default).
  virtual void StopRun() {}
  // The loaded database has been replaced by another (the shared state's database): the page
  // drops what it showed of the old one. The default does nothing.
  virtual void DatabaseReplaced() {}

 private:
  QString caption_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_PAGE_H_
