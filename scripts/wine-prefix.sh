#!/usr/bin/env bash
# Creates the wine prefix $WINEPREFIX once (wineboot's first start takes a while) and waits until
# wine's server has settled, so that the tests that follow start quickly. A start that hangs is
# ended after two minutes and tried once more. The Qt programs in the prefix run on the offscreen
# platform, with the fonts in the folder FONTS (the first argument), as Qt has no font
# configuration on Windows: wine hands no QT_* variable of ours to a Windows program, so
# QT_QPA_PLATFORM and QT_QPA_FONTDIR are set in the prefix's own environment (the user's, in the
# registry).
# Usage: WINEPREFIX=DIR wine-prefix.sh FONTS
set -uo pipefail
: "${WINEPREFIX:?WINEPREFIX is not set}"
fonts_dir=$(realpath -m "${1:?the font folder is not given}")
fonts="Z:${fonts_dir//\//\\}"
qt_environment_set() {
  grep -qF "\"QT_QPA_FONTDIR\"=\"${fonts//\\/\\\\}\"" "$WINEPREFIX/user.reg" 2>/dev/null
}
if [ -f "$WINEPREFIX/system.reg" ] && qt_environment_set; then exit 0; fi
for attempt in 1 2; do
  if [ -f "$WINEPREFIX/system.reg" ] || timeout 120 wineboot --init >/dev/null 2>&1; then
    timeout 60 wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f \
      >/dev/null 2>&1
    timeout 60 wine reg add 'HKCU\Environment' /v QT_QPA_FONTDIR /t REG_SZ /d "$fonts" /f \
      >/dev/null 2>&1
    # The registry reaches user.reg when the server ends.
    if timeout 60 wineserver --wait && [ -f "$WINEPREFIX/system.reg" ] && qt_environment_set; then
      exit 0
    fi
  fi
  echo "wineboot did not finish (attempt $attempt)" >&2
  wineserver --kill >/dev/null 2>&1
done
exit 1
