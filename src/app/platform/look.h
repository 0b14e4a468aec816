// The program's fonts.
#ifndef DRAVELLO_APP_PLATFORM_LOOK_H_
#define DRAVELLO_APP_PLATFORM_LOOK_H_

#include <QFont>
#include <QIcon>

namespace dravello {

// The program's fonts. "MS Sans Serif" 11 pixels (8 point) where the machine has it and every
// caption fits in it; otherwise the platform's sans-serif (on Windows the system's dialog font),
// narrowed and at the largest size at which every caption fits the place it has on its page.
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

}  // namespace dravello

#endif  // DRAVELLO_APP_PLATFORM_LOOK_H_
