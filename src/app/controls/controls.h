// What the controls need from Qt before the first of them is made.
#ifndef DRAVELLO_APP_CONTROLS_CONTROLS_H_
#define DRAVELLO_APP_CONTROLS_CONTROLS_H_

namespace dravello {

// Installs the controls' own parts in Qt: the memo's accessible interface, through which screen
// readers read its text. Call once the application object exists, before the window is shown
// (the program at its start, tests at their set-up); later calls do nothing.
void InitControls();

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_CONTROLS_H_
