// The borderless, always-on-top window shown while the database loads.
#ifndef DRAVELLO_APP_WAIT_FORM_H_
#define DRAVELLO_APP_WAIT_FORM_H_

#include <QWidget>

namespace dravello {

class TWaitForm : public QWidget {
  Q_OBJECT

 public:
  // Created hidden: 570 x 79, Panel1 filling it with Label1's text.
  explicit TWaitForm(QWidget* parent = nullptr);

  // Shows the window centred over owner and raises it.
  void ShowCentredOver(const QWidget& owner);
  // Shows it as ShowCentredOver does and paints it before returning, so that it is on screen
  // before a load blocks the event loop: waits (at most a second, handling no user input) until
  // the window system has exposed it, then repaints it at once.
  void ShowPaintedOver(const QWidget& owner);
};

}  // namespace dravello

#endif  // DRAVELLO_APP_WAIT_FORM_H_
