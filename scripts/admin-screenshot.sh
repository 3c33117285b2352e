#!/usr/bin/env bash
# End-to-end screenshots of the administration console under Xvfb: signs in
# against the local development service (see lib/signed-in-session.sh), opens
# the console from the drawer and saves OUT_DIR (default build/screenshots)
# admin-people.png (the table, 1280 px wide), admin-people-narrow.png (the
# cards, 700 px wide), admin-edit.png (the edit dialog of the first account)
# admin-events.png (the Events segment), admin-events-tall.png (its top in a
# 1060 px tall window), admin-events-lower.png (scrolled to the end) and
# admin-events-light.png (the light theme).
#   scripts/admin-screenshot.sh [OUT_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/screenshot-common.sh"
build_targets quorvantis quorvantis_dev_service
source "$root/scripts/lib/signed-in-session.sh"

cat >"$work/steps.sh" <<'SH'
. "$2/signin.sh"
out="$(dirname "$shot")"
# Drawer, then its "Admin" entry.
xdotool mousemove --window "$wid" 28 28 click 1
sleep 2
xdotool mousemove --window "$wid" 86 342 click 1
sleep 3
import -window "$wid" "$out/admin-people.png"

xdotool windowsize "$wid" 700 800
sleep 2
import -window "$wid" "$out/admin-people-narrow.png"
# The first card opens the edit dialog.
xdotool mousemove --window "$wid" 200 "${QV_SHOT_CARD_Y:-200}" click 1
sleep 2
import -window "$wid" "$out/admin-edit.png"
xdotool key --clearmodifiers Escape
sleep 1

xdotool windowsize "$wid" 1280 800
sleep 2
xdotool mousemove --window "$wid" "${QV_SHOT_EVENTS_X:-130}" "${QV_SHOT_TABS_Y:-82}" click 1
sleep 2
import -window "$wid" "$out/admin-events.png"
# The whole page in a tall window, then scrolled down to the distribution and
# the live feed (opened by its header).
xdotool windowsize "$wid" 1280 1060
sleep 3
import -window "$wid" "$out/admin-events-tall.png"
xdotool mousemove --window "$wid" 640 600
for _ in $(seq 1 30); do xdotool click 5; done
sleep 2
import -window "$wid" "$out/admin-events-lower.png"
# The light theme (the app bar's last button), the page built anew in it.
xdotool mousemove --window "$wid" "${QV_SHOT_THEME_X:-1251}" 28 click 1
sleep 2
xdotool mousemove --window "$wid" "${QV_SHOT_PEOPLE_X:-60}" "${QV_SHOT_TABS_Y:-82}" click 1
sleep 2
xdotool mousemove --window "$wid" "${QV_SHOT_EVENTS_X:-130}" "${QV_SHOT_TABS_Y:-82}" click 1
sleep 3
import -window "$wid" "$out/admin-events-light.png"
SH

xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/steps.sh" "$build" "$work" "$out/admin.png"
echo "wrote $out/admin-people.png, admin-people-narrow.png, admin-edit.png, admin-events.png, admin-events-tall.png, admin-events-lower.png, admin-events-light.png"
