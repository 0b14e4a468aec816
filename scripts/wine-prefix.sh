#!/usr/bin/env bash
# Creates the wine prefix $WINEPREFIX once (wineboot's first start takes a while) and waits until
# wine's server has settled, so that the tests that follow start quickly. A start that hangs is
# ended after two minutes and tried once more.
set -uo pipefail
: "${WINEPREFIX:?WINEPREFIX is not set}"
if [ -f "$WINEPREFIX/system.reg" ]; then exit 0; fi
for attempt in 1 2; do
  if timeout 120 wineboot --init >/dev/null 2>&1 && timeout 60 wineserver --wait; then
    [ -f "$WINEPREFIX/system.reg" ] && exit 0
  fi
  echo "wineboot did not finish (attempt $attempt)" >&2
  wineserver --kill >/dev/null 2>&1
done
exit 1
