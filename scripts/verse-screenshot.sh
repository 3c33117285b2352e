#!/usr/bin/env bash
# Takes a screenshot of Psalms 23:1 in the auto-fit verse column on the
# 1920x1080 projected-screen canvas under Xvfb: OUT_DIR/verse-psalms-23-1.png.
#   scripts/verse-screenshot.sh [OUT_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/screenshot-common.sh"
build_targets quorvantis_verse_shot

runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

shot="$out/verse-psalms-23-1.png"

XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$1" --quit-after 5000 &
    app=$!
    sleep 3
    import -window root "$2"
    wait "$app"
  ' _ "$build/quorvantis_verse_shot" "$shot"
echo "wrote $shot"
