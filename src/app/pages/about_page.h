// The "About Dravello" page: the product line, the version, and the maker's e-mail and web links.
#ifndef DRAVELLO_APP_PAGES_ABOUT_PAGE_H_
#define DRAVELLO_APP_PAGES_ABOUT_PAGE_H_

#include <QString>

#include "app/pages/app_state.h"
#include "app/pages/page.h"

namespace dravello {

class THyperLabel;

// The maker's addresses, under a reserved example domain until the product has its own.
inline constexpr char kMakerEmail[] = "support@dravello.example";
inline constexpr char kMakerWebsite[] = "https://www.dravello.example/";

class AboutPage : public Page {
  Q_OBJECT

 public:
  // Builds the page; its links open through state's services.
  explicit AboutPage(AppState& state, QWidget* parent = nullptr);

  // HyperLabel1.
  QWidget* OpeningFocus() const override;

  THyperLabel* HyperLabel1() const { return hyper_label1_; }
  THyperLabel* HyperLabel2() const { return hyper_label2_; }

 private:
  THyperLabel* hyper_label1_;
  THyperLabel* hyper_label2_;
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PAGES_ABOUT_PAGE_H_
