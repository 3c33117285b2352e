#!/usr/bin/env bash
# The sermon bench's timed run under an X server of its own: the program on
# the real clock, its console on one 1920x1080 monitor and a cast window on a
# second one, the speech stand-in saying each script's words at their time.
# The summary gives, per sermon and in all, the median and the 90th percentile
# from the spoken number to Live and to the cast window's frame.
#   scripts/sermon-timed-run.sh [bench arguments] SCRIPTS...
#   scripts/sermon-timed-run.sh --mode Auto ../shared/sermons/E1.script
# The lines that are no reference or request, nor follow one, go eight times
# faster (--between).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" --target quorvantis_sermon_bench >&2

runtime="$(mktemp -d)"
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
# -noreset keeps the RandR monitors after xrandr, the last client, goes; the
# console's monitor takes the screen's output, the projector's has none.
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 3840x1080x24 -noreset" bash -c '
    xrandr --setmonitor CONSOLE 1920/508x1080/286+0+0 screen >/dev/null
    xrandr --setmonitor PROJECTOR 1920/508x1080/286+1920+0 none >/dev/null
    exec "$@"
  ' _ "$build/quorvantis_sermon_bench" --real-time "$@"
