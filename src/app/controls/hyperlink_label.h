// A label that shows a link: it changes colour under the pointer and while a button is held on
// it, and opens its URL when a button is released over it. It takes the focus by Tab or a click,
// shows it with a focus frame, and opens its URL on Enter or Space; accessibility clients see a
// link named by its caption, with a press action.
#ifndef DRAVELLO_APP_CONTROLS_HYPERLINK_LABEL_H_
#define DRAVELLO_APP_CONTROLS_HYPERLINK_LABEL_H_

#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>

namespace dravello {

class THyperLabel : public QLabel {
  Q_OBJECT

 public:
  // Opens a URL; the default hands it to QDesktopServices::openUrl.
  using Opener = std::function<void(const QString& url)>;

  // Navy underlined text, hand cursor, HyperColour blue, PressedColour red, empty URL.
  explicit THyperLabel(QWidget* parent = nullptr);

  // Hands URL to the opener (nothing for an empty URL); the opener's errors are not reported.
  void Open();

  QColor HyperColour() const { return hyper_colour_; }
  void SetHyperColour(const QColor& c) { hyper_colour_ = c; }
  QColor PressedColour() const { return pressed_colour_; }
  void SetPressedColour(const QColor& c) { pressed_colour_ = c; }
  QString URL() const { return url_; }
  void SetURL(const QString& url) { url_ = url; }

  // The colour the caption is drawn in now.
  QColor FontColour() const;
  void SetFontColour(const QColor& c);

  // Replaces how URLs are opened (tests, or the program's own services).
  void SetOpener(Opener opener);

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The two pointer steps: the pointer came over the label, or went off it.
  void PointerEntered();
  void PointerLeft();
  // While a button is held Qt sends no enter or leave, so the label follows the pointer's
  // position itself; each step runs once however Qt later reports the same crossing.
  void TrackPointer(const QPointF& pos);

  QColor saved_colour_{0, 0, 0};
  QColor hyper_colour_{0, 0, 255};
  QColor pressed_colour_{255, 0, 0};
  QString url_;
  bool pressed_ = false;
  bool mouse_over_ = false;
  Opener opener_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_CONTROLS_HYPERLINK_LABEL_H_
