#!/usr/bin/env bash
# Runs the real program under a virtual X display in its scripted demo state
# and writes the pictures of the README: docs/screenshots/main-window.png
# (the main window with its button panel), docs/screenshots/picker.png
# (the lookup picker over a small clients table after a search) and
# docs/screenshots/clients.png (the clients register of a demonstration
# company made through the program's own creation, form and postings).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${ORV_BUILD_DIR:-build}
if [ ! -x "$BUILD_DIR/app/orvanex" ]; then
  ORV_BUILD_DIR="$BUILD_DIR" scripts/build.sh orvanex
fi
OUT=${1:-docs/screenshots}
mkdir -p "$OUT"
# A terminal code of the system-wide file would override the demo's own.
export ORVANEX_TERMINAL_INI=/nonexistent/OrvContD.INI
xvfb-run -a -s "-screen 0 1280x800x24" \
  env QT_QPA_PLATFORM=xcb "$BUILD_DIR/app/orvanex" --demo-screenshots "$OUT"
ls -l "$OUT"/main-window.png "$OUT"/picker.png "$OUT"/clients.png
