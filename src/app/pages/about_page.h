// The "About Dravello" page: the product line, the version, and the maker's e-mail and web links.
#ifndef DRAVELLO_APP_PAGES_ABOUT_PAGE_H_
#define DRAVELLO_APP_PAGES_ABOUT_PAGE_H_

#include <QString>
#include <QWidget>

namespace dravello {

class Services;
class THyperLabel;

// The maker's addresses, under a reserved example domain until the product has its own.
inline constexpr char kMakerEmail[] = "support@dravello.example";
inline constexpr char kMakerWebsite[] = "https://www.dravello.example/";

class AboutPage : public QWidget {
  Q_OBJECT

 public:
  // Builds the page; its links open through services.
  explicit AboutPage(Services& services, QWidget* parent = nullptr);

  // The control that takes the focus when the page opens.
  QWidget* OpeningFocus() const;

  THyperLabel* HyperLabel1() const { return hyper_label1_; }
  THyperLabel* HyperLabel2() const { return hyper_label2_; }

 private:
  THyperLabel* hyper_label1_;
  THyperLabel* hyper_label2_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_ABOUT_PAGE_H_
