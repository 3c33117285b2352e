#!/usr/bin/env bash
# Takes screenshots of the live transcript and detections panels with a
# scripted sermon under Xvfb, in both themes:
# OUT_DIR/transcription-panels-dark.png and OUT_DIR/transcription-panels-light.png.
#   scripts/transcription-panels-screenshot.sh [OUT_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/screenshot-common.sh"
build_targets quorvantis_transcription_panels_shot

runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT

for theme in dark light; do
  shot="$out/transcription-panels-$theme.png"
  flag=""
  [ "$theme" = light ] && flag="--light"
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
      "$1" $3 --quit-after 5000 &
      app=$!
      sleep 3
      import -window root "$2"
      wait "$app"
    ' _ "$build/quorvantis_transcription_panels_shot" "$shot" "$flag"
  echo "wrote $shot"
done
