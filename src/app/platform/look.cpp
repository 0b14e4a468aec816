#include "app/platform/look.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <initializer_list>

namespace dravello {
namespace {

constexpr int kSpare = 3;

struct Place {
  const char* caption;
  int width;  // room before the next control
  bool large_bold;
};

// Captions whose room is set by the next control's position.
constexpr Place kPlaces[] = {
    {"Records in BIN Database:", 134, false},  // Label6 at 310, L_Bin at 444
    {"Records found: ", 80, false},            // Label7 at 104, L_Filtr at 184
    {"Found BIN records:", 106, false},        // Label9 at 698, L_BulkFound at 804
    {"Not found BIN records:", 113, false},    // Label10 at 698, L_BulkNotFound at 811
    {"Save found records to file . . .", 201, false},
    {"Please wait while database loads. This may take up to several minutes...", 501, true},
    {"Lookup!", 127, true},
};

QFont Sized(const QString& family, int stretch, int pixels, bool bold) {
  QFont f(family);
  f.setPixelSize(pixels);
  f.setStretch(stretch);
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

bool AllFit(const QString& family, int stretch, int pixels) {
  const QFontMetrics normal(Sized(family, stretch, pixels, false));
  const QFontMetrics large(Sized(family, stretch, pixels + 2, true));
  for (const Place& p : kPlaces) {
    const QFontMetrics& m = p.large_bold ? large : normal;
    // A few pixels spare, so a caption never touches the counter after it.
    if (m.horizontalAdvance(QString::fromLatin1(p.caption)) > p.width - kSpare) return false;
  }
  return true;
}

UiFonts Choose() {
  QString family = QStringLiteral("MS Sans Serif");
  int stretch = QFont::Unstretched;
  int pixels = 11;
  if (!QFontDatabase::hasFamily(family)) {
    family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    bool found = false;
    for (int px : {11, 10, 9}) {
      for (int st : {int(QFont::Unstretched), int(QFont::SemiCondensed), int(QFont::Condensed)}) {
        if (!found && AllFit(family, st, px)) {
          found = true;
          pixels = px;
          stretch = st;
        }
      }
    }
    if (!found) {
      pixels = 9;
      stretch = QFont::Condensed;
    }
  }
  UiFonts fonts;
  fonts.normal = Sized(family, stretch, pixels, false);
  fonts.bold = Sized(family, stretch, pixels, true);
  fonts.bold_large = Sized(family, stretch, pixels + 2, true);
  fonts.filter_button = Sized(QStringLiteral("Arial"), stretch, pixels + 2, true);
  fonts.link = Sized(family, stretch, pixels, false);
  fonts.link.setUnderline(true);
  return fonts;
}

// The label whose buddy counter is: a sibling, as Qt's accessibility looks for it.
const QLabel* CaptionOf(const QLabel* counter) {
  const QWidget* parent = counter->parentWidget();
  if (parent == nullptr) return nullptr;
  for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->buddy() == counter) return label;
  }
  return nullptr;
}

void NameCounter(QLabel* counter) {
  const QLabel* caption = CaptionOf(counter);
  if (caption == nullptr) return;
  const QString name = caption->text().trimmed() + QLatin1Char(' ') + counter->text();
  if (counter->accessibleName() != name) counter->setAccessibleName(name);
}

}  // namespace

const UiFonts& Fonts() {
  static const UiFonts fonts = Choose();
  return fonts;
}

Panel::Panel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::NoFrame);
}

void Panel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor light = pal.color(QPalette::Light);
  const QColor dark = pal.color(QPalette::Dark);
  QRect r = rect().adjusted(0, 0, -1, -1);
  // Outer bevel lowered: dark top-left, light bottom-right.
  p.setPen(dark);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(light);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
  // Inner bevel raised: light top-left, dark bottom-right.
  r.adjust(1, 1, -1, -1);
  p.setPen(light);
  p.drawLine(r.topLeft(), r.topRight());
  p.drawLine(r.topLeft(), r.bottomLeft());
  p.setPen(dark);
  p.drawLine(r.bottomLeft(), r.bottomRight());
  p.drawLine(r.topRight(), r.bottomRight());
}

TopLineBevel::TopLineBevel(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::NoFrame);
}

void TopLineBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  p.drawLine(0, 0, width() - 1, 0);
  p.setPen(palette().color(QPalette::Light));
  p.drawLine(0, 1, width() - 1, 1);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                  const QFont& font) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  label->move(left, top);
  label->adjustSize();
  return label;
}

void LabelCounter(QLabel* caption, QLabel* counter) {
  caption->setBuddy(counter);
  NameCounter(counter);
}

void SetCounter(QLabel* label, size_t count) {
  label->setText(QString::number(count));
  label->adjustSize();
  NameCounter(label);
}

QIcon ProgramIcon() {
  return QIcon::fromTheme(QStringLiteral("example.dravello.Dravello"),
                          QIcon(QStringLiteral(":/icons/example.dravello.Dravello.svg")));
}

}  // namespace dravello
