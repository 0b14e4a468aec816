// The two frame shapes the pages and the wait window are drawn with: a panel and a top-line bevel.
#ifndef DRAVELLO_APP_CONTROLS_FRAMES_H_
#define DRAVELLO_APP_CONTROLS_FRAMES_H_

#include <QFrame>

namespace dravello {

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

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_FRAMES_H_
