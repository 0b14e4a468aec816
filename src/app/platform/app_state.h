// What the main window and its pages share.
#ifndef DRAVELLO_APP_PLATFORM_APP_STATE_H_
#define DRAVELLO_APP_PLATFORM_APP_STATE_H_

#include <QString>

#include "app/platform/services.h"
#include "data/bin_store.h"
#include "data/brand_index.h"

namespace dravello {

struct AppState {
  Services& services;
  BinStore& store;           // filled once by the start-up load, read by the pages
  const BrandIndex& brands;  // the built-in brand ranges
  QString program_dir;       // without a trailing separator (except a root)
  bool loaded_flag = false;  // set when the start-up load has filled store and selectors
};

}  // namespace dravello

#endif  // DRAVELLO_APP_PLATFORM_APP_STATE_H_
