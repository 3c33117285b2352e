#!/usr/bin/env bash
# Takes screenshots of the component gallery in both themes under Xvfb (no
# network needed): OUT_DIR/gallery-dark.png and OUT_DIR/gallery-light.png.
#   scripts/gallery-screenshot.sh [OUT_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/screenshot-common.sh"
build_targets quorvantis_gallery

runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

for theme in dark light; do
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
      "$1" --"$2" --quit-after 6000 &
      app=$!
      sleep 3
      import -window root "$3"
      wait "$app"
    ' _ "$build/quorvantis_gallery" "$theme" "$out/gallery-$theme.png"
  echo "wrote $out/gallery-$theme.png"
done
