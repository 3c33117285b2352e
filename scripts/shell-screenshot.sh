#!/usr/bin/env bash
# End-to-end screenshot of the signed-in main shell with its drawer open, under
# Xvfb: starts the local development service and the application, signs in
# through the browser step (see lib/signed-in-session.sh), opens the drawer and
# saves OUT_DIR/shell.png (default build/screenshots).
#   scripts/shell-screenshot.sh [OUT_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/screenshot-common.sh"
build_targets quorvantis quorvantis_dev_service
source "$root/scripts/lib/signed-in-session.sh"

cat >"$work/steps.sh" <<'SH'
. "$2/signin.sh"
# The drawer opens from the menu button at the left of the app bar.
xdotool mousemove --window "$wid" 28 28 click 1
sleep 2
import -window "$wid" "$shot"
SH

xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/steps.sh" "$build" "$work" "$out/shell.png"
echo "wrote $out/shell.png"
