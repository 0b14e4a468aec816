#include "app/wait_form.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include "app/controls/frames.h"
#include "app/platform/look.h"

namespace dravello {
namespace {

// How long ShowPaintedOver waits for the window system to expose the window.
constexpr int kExposeWaitMs = 1000;

}  // namespace

TWaitForm::TWaitForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("WaitForm"));
  setFixedSize(570, 79);
  setFont(Fonts().normal);
  auto* panel = new Panel(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setGeometry(0, 0, 570, 79);
  auto* label = new QLabel(
      QStringLiteral("Please wait while database loads. This may take up to several minutes..."),
      panel);
  label->setObjectName(QStringLiteral("Label1"));
  label->setFont(Fonts().bold_large);
  label->setGeometry(34, 31, 501, 16);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TWaitForm::ShowCentredOver(const QWidget& owner) {
  const QRect frame = owner.frameGeometry();
  move(frame.center() - QPoint(width() / 2, height() / 2));
  show();
  raise();
}

void TWaitForm::ShowPaintedOver(const QWidget& owner) {
  ShowCentredOver(owner);
  // The window system exposes a new window some time after show(); a paint before that draws
  // nothing on screen.
  QTimer wake;  // ends the wait below at the latest
  wake.setSingleShot(true);
  wake.start(kExposeWaitMs);
  QElapsedTimer waited;
  waited.start();
  while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < kExposeWaitMs) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
  repaint();
}

}  // namespace dravello
