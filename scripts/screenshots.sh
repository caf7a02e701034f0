#!/usr/bin/env bash
# Renders every dialog of the settings program from a prepared machine, and the install dialog, to PNG, at 100 % and at
# 200 % scale, on Qt's offscreen platform (no display needed):
#   scripts/screenshots.sh [OUTPUT_FOLDER]      default: build/screenshots
# The 100 % pictures land in OUTPUT_FOLDER, the 200 % ones in OUTPUT_FOLDER/200.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target zencfg_screenshots RIRARER install_screenshot
export QT_QPA_PLATFORM=offscreen
build/default/tests/zencfg_screenshots "$out"
QT_SCALE_FACTOR=2 build/default/tests/zencfg_screenshots "$out/200"
build/default/tests/install_screenshot "$out"
QT_SCALE_FACTOR=2 build/default/tests/install_screenshot "$out/200"
