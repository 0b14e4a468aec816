/*
 * Sets up the controls by installing the memo's accessible interface.
 */
#include "app/controls/controls.h"

#include "app/controls/memo/memo_accessible.h"

namespace dravello {

void InitControls() {
  InstallMemoAccessible();
}

}  // namespace dravello
