#!/usr/bin/env bash
# The console in the middle of a service, for the README's operator's guide:
# signed in against the local development service (lib/signed-in-session.sh),
# the transcription started, a verse sent live with Enter and the next one
# waiting in preview. Saves OUT (default docs/console-in-service.png), 1440
# pixels wide, in 256 colours.
#   scripts/service-screenshot.sh [OUT]
# QV_SHOT_DISPLAY runs it on that X display (1920 by 1080 at least) instead of
# an Xvfb of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
target="$(realpath -m "${1:-$root/docs/console-in-service.png}")"
source "$root/scripts/lib/screenshot-common.sh" "$(dirname "$target")"
build_targets quorvantis quorvantis_dev_service
source "$root/scripts/lib/signed-in-session.sh"

# What the preacher says, at seconds of audio: a verse to send live, then the
# next one, which hybrid mode puts in preview by itself.
cat >"$work/sermon.script" <<'SCRIPT'
3    Good morning church, please open your Bibles with me.
8    Today we are reading from John chapter 3 verse 16.
13   For God so loved the world that he gave his only begotten Son.
18   Now turn with me to Romans 8 verse 28.
23   And we know that all things work together for good.
SCRIPT
export QV_DEV_SPEECH_SCRIPT="$work/sermon.script"

cat >"$work/steps.sh" <<'SH'
. "$2/signin.sh"
# The console at 1920 by 1080, where the Start button of the live transcript
# sits at (231, 78).
xdotool windowsize "$wid" 1920 1080
sleep 2
xdotool mousemove --window "$wid" 231 78 click 1
for _ in $(seq 50); do grep -q "POST /api/v1/sessions -> 201" "$work/dev.log" && break; sleep 0.2; done
grep -q "POST /api/v1/sessions -> 201" "$work/dev.log" ||
  { log "the transcription did not start"; cat "$work/app.log" >&2; exit 1; }
log "transcription started"
# John 3:16 comes into preview by itself; Enter sends it live.
sleep 12
xdotool windowfocus "$wid" 2>/dev/null || true
xdotool mousemove --window "$wid" 1400 200
xdotool key --clearmodifiers Return
sleep 14
import -window "$wid" "$work/console.png"
SH

if [ -n "${QV_SHOT_DISPLAY:-}" ]; then
  DISPLAY="$QV_SHOT_DISPLAY" bash "$work/steps.sh" "$build" "$work" "$target"
else
  xvfb-run -a -s "-screen 0 1920x1080x24" bash "$work/steps.sh" "$build" "$work" "$target"
fi
convert "$work/console.png" -resize 1440x -colors 256 "PNG8:$target"
echo "wrote $target ($(du -k "$target" | cut -f1) kB)"
