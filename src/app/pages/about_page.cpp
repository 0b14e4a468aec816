/*
 * Builds the About page: a fixed-position panel with product line, version and two links. The
 * constructor makes both links through one helper, then gives them the same opener, so an address
 * leaves the page through Services::OpenUrl. TForm1 asks for the opening control when it focuses
 * the page.
 */
#include "app/pages/about_page.h"

#include <QLabel>

#include "app/controls/frames.h"
#include "app/controls/hyperlink_label.h"
#include "app/controls/labels.h"
#include "app/platform/look.h"
#include "app/platform/services.h"
#include "data/version.h"

namespace dravello {
namespace {

THyperLabel* MakeLink(QWidget* parent, const char* name, const QString& caption, const QString& url,
                      int left, int top, int width, int height) {
  auto* link = new THyperLabel(parent);
  link->setObjectName(QString::fromLatin1(name));
  link->setText(caption);
  link->setFont(Fonts().link);
  link->SetFontColour(QColor(0, 0, 255));
  link->SetHyperColour(QColor(0, 0, 255));
  link->SetPressedColour(QColor(255, 0, 0));
  link->setCursor(Qt::PointingHandCursor);
  link->SetURL(url);
  link->setGeometry(left, top, width, height);
  // Comes after the text and font are set, because the fitted size depends on both; left and top
  // stay as given.
  link->adjustSize();
  return link;
}

}  // namespace

AboutPage::AboutPage(AppState& state, QWidget* parent)
    : Page("TabSheet4", QStringLiteral("About Dravello"), parent) {
  // No font of its own: the page control's bold text.
  const QFont& bold = Fonts().bold;
  auto* panel = new Panel(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setGeometry(43, 59, 401, 261);
  QLabel* product = MakeLabel(
      panel, "Label1", QStringLiteral("Korvessa Filtering and Lookup Software"), 90, 64, bold);
  // The version, centred under the product line.
  QLabel* version = MakeLabel(
      panel, "L_Version", QStringLiteral("Version ") + QString::fromLatin1(kVersion), 90, 84, bold);
  version->move(product->x() + (product->width() - version->width()) / 2, version->y());
  MakeLabel(panel, "Label14", QStringLiteral("E-Mail:"), 116, 152, bold);
  MakeLabel(panel, "Label15", QStringLiteral("Website:"), 116, 180, bold);
  const QString email = QString::fromLatin1(kMakerEmail);
  const QString website = QString::fromLatin1(kMakerWebsite);
  hyper_label1_ =
      MakeLink(panel, "HyperLabel1", email, QStringLiteral("mailto:") + email, 186, 151, 95, 13);
  hyper_label2_ = MakeLink(panel, "HyperLabel2", QStringLiteral("www.dravello.example"), website,
                           186, 178, 87, 13);
  Services& services = state.services;
  // Captures the Services object itself, not the constructor's local reference, so the copies work
  // after the constructor returns; that object must outlive the links.
  const THyperLabel::Opener opener = [&services](const QString& url) { services.OpenUrl(url); };
  hyper_label1_->SetOpener(opener);
  hyper_label2_->SetOpener(opener);
  QWidget::setTabOrder(hyper_label1_, hyper_label2_);
}

QWidget* AboutPage::OpeningFocus() const {
  return hyper_label1_;
}

}  // namespace dravello
