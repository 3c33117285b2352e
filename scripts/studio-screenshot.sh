#!/usr/bin/env bash
# End-to-end screenshots of the studio under Xvfb: signs in against the local
# development service (see lib/signed-in-session.sh), opens the studio from the
# drawer, ticks the first transcript and generates the summary, and saves to
# OUT_DIR (default build/screenshots) studio-empty.png (the page as opened,
# 1280 px wide), studio-summary.png (the generated summary), studio-quotes.png
# (the quotes and application tab) and studio-narrow.png (860 px: the stacked
# layout).
#   scripts/studio-screenshot.sh [OUT_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/screenshot-common.sh"
build_targets quorvantis quorvantis_dev_service
source "$root/scripts/lib/signed-in-session.sh"

cat >"$work/steps.sh" <<'SH'
. "$2/signin.sh"
out="$(dirname "$shot")"
xdotool windowsize "$wid" 1280 800
sleep 1
# Drawer, then its "Studio" entry (the second).
xdotool mousemove --window "$wid" 28 28 click 1
sleep 2
import -window "$wid" "$out/studio-drawer.png"
xdotool mousemove --window "$wid" 86 "${QV_SHOT_STUDIO_Y:-190}" click 1
sleep 3
import -window "$wid" "$out/studio-empty.png"
# The first transcript row, then the Summary tab and its Generate button.
xdotool mousemove --window "$wid" 120 "${QV_SHOT_ROW_Y:-140}" click 1
sleep 1
xdotool mousemove --window "$wid" "${QV_SHOT_SUMMARY_X:-805}" "${QV_SHOT_TABS_Y:-90}" click 1
sleep 1
xdotool mousemove --window "$wid" "${QV_SHOT_GENERATE_X:-853}" "${QV_SHOT_GENERATE_Y:-500}" click 1
sleep 0.5
import -window "$wid" "$out/studio-generating.png"
sleep 3
import -window "$wid" "$out/studio-summary.png"
xdotool mousemove --window "$wid" "${QV_SHOT_QUOTES_X:-548}" "${QV_SHOT_TABS_Y:-90}" click 1
sleep 1
import -window "$wid" "$out/studio-quotes.png"
xdotool windowsize "$wid" 860 800
sleep 2
import -window "$wid" "$out/studio-narrow.png"
SH

xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/steps.sh" "$build" "$work" "$out/studio.png"
echo "wrote $out/studio-empty.png, studio-generating.png, studio-summary.png, studio-quotes.png, studio-narrow.png"
