#!/usr/bin/env bash
# End-to-end screenshots of the presenter console, the page after sign-in,
# under Xvfb: starts the local development service and the application, signs
# in through the browser step (see lib/signed-in-session.sh) and saves, in
# OUT_DIR (default build/screenshots), presenter.png (the window at 1600 by
# 1000), presenter-small.png (1000 by 600: the canvas scrolls) and
# presenter-narrow.png (560 wide: the narrow-window notice).
#   scripts/presenter-screenshot.sh [OUT_DIR]
set -euo pipefail
source "$(dirname "$0")/lib/screenshot-common.sh"
build_targets quorvantis quorvantis_dev_service
source "$root/scripts/lib/signed-in-session.sh"

cat >"$work/steps.sh" <<'SH'
. "$2/signin.sh"
out="$(dirname "$shot")"
for size in "1600 1000 presenter" "1000 600 presenter-small" "560 800 presenter-narrow"; do
  set -- $size
  xdotool windowsize "$wid" "$1" "$2"
  sleep 2
  import -window "$wid" "$out/$3.png"
done
SH

xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/steps.sh" "$build" "$work" "$out/presenter.png"
echo "wrote $out/presenter.png, $out/presenter-small.png, $out/presenter-narrow.png"
