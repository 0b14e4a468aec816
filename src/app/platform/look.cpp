#include "app/platform/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <initializer_list>

namespace dravello {
namespace {

// Pixels kept free in each place: "Lookup!" has room for 127, so its text may measure at most 124.
constexpr int kSpare = 3;

// The width is in pixels, and large_bold must match the font the caption is shown in, or the wrong
// metrics are tested.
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

// One caption that is too wide rejects the combination. Large captions are measured bold and 2
// pixels bigger, as Choose builds bold_large.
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

// The family of the system's dialog font. On Windows the message box font of Qt's theme, else
// Segoe UI or Tahoma, the dialog fonts of Windows since Vista and before it: the first that the
// machine has as itself. Qt's general system font there is the stock GUI font's "MS Shell Dlg",
// an alias that each system resolves its own way (wine to any font it has).
QString DialogFamily() {
#if defined(_WIN32)
  const QString theme = QApplication::font("QMessageBoxLabel").family();
  for (const QString& family : {theme, QStringLiteral("Segoe UI"), QStringLiteral("Tahoma")}) {
    if (QFontInfo(QFont(family)).family() == family) return family;
  }
  return theme;
#else
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
#endif
}

UiFonts Choose() {
  QString family = QStringLiteral("MS Sans Serif");
  int stretch = QFont::Unstretched;
  int pixels = 11;
  // Windows has it as a bitmap font whose sizes Qt may not draw it in: then, as where it is
  // missing, the system's dialog font at the size that fits.
  if (!QFontDatabase::hasFamily(family) || !AllFit(family, stretch, pixels)) {
    family = DialogFamily();
    bool found = false;
#if defined(_WIN32)
    // Windows narrows a font by squeezing its glyphs: condensed, a B reads as an 8.
    const std::initializer_list<int> stretches = {QFont::Unstretched, QFont::SemiCondensed};
#else
    const std::initializer_list<int> stretches = {QFont::Unstretched, QFont::SemiCondensed,
                                                  QFont::Condensed};
#endif
    for (int px : {11, 10, 9}) {
      for (int st : stretches) {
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
  // Arial where the machine has it (every Windows does), else the family of the rest.
  const QString arial = QStringLiteral("Arial");
  fonts.filter_button =
      Sized(QFontDatabase::hasFamily(arial) ? arial : family, stretch, pixels + 2, true);
  fonts.link = Sized(family, stretch, pixels, false);
  fonts.link.setUnderline(true);
  return fonts;
}

}  // namespace

const UiFonts& Fonts() {
  static const UiFonts fonts = Choose();
  return fonts;
}

QIcon ProgramIcon() {
#if defined(_WIN32)
  return QIcon(QStringLiteral(":/icons/Dravello-256.png"));
#else
  return QIcon::fromTheme(QStringLiteral("example.dravello.Dravello"),
                          QIcon(QStringLiteral(":/icons/example.dravello.Dravello.svg")));
#endif
}

}  // namespace dravello
