// Fonts and the two frame shapes (panel, top-line bevel) the pages are drawn with; labels and
// counters.
#ifndef DRAVELLO_APP_PLATFORM_LOOK_H_
#define DRAVELLO_APP_PLATFORM_LOOK_H_

#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QString>
#include <cstddef>

class QLabel;

namespace dravello {

// The program's fonts. "MS Sans Serif" 11 pixels (8 point) where the machine has it; otherwise
// the platform's sans-serif, narrowed and at the largest size at which every caption fits the
// place it has on its page.
struct UiFonts {
  QFont normal;         // 11-pixel text of labels, memos, selectors, buttons
  QFont bold;           // the page control's bold text
  QFont bold_large;     // bold 13 pixels: the wait window's text, "Lookup!"
  QFont filter_button;  // bold red Arial 13 pixels: "Filter!"
  QFont link;           // the links: 11 pixels, underlined, not bold
};

// Chosen once, on first use (needs the application object).
const UiFonts& Fonts();

// The program's icon: the installed theme icon "example.dravello.Dravello", else the same
// picture built into the program.
QIcon ProgramIcon();

// A panel with a raised inner and a lowered outer bevel.
class Panel : public QFrame {
  Q_OBJECT
 public:
  explicit Panel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A lowered bevel drawn as a single line along its top edge.
class TopLineBevel : public QFrame {
  Q_OBJECT
 public:
  explicit TopLineBevel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label at left, top that sizes itself to its caption.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                  const QFont& font);

// Makes caption the label of counter (its buddy, which Qt's accessibility reports as a
// labelled-by relation) and names counter by the caption and the number it shows.
void LabelCounter(QLabel* caption, QLabel* counter);

// Shows count in a counter label, sized to its text. A labelled counter's accessible name is its
// caption's text and the count, e.g. "Records found: 12".
void SetCounter(QLabel* label, size_t count);

}  // namespace dravello

#endif  // DRAVELLO_APP_PLATFORM_LOOK_H_
