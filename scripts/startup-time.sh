#!/usr/bin/env bash
# Start-up time of the built program, measured from outside it: from the exec
# of the program to the first window the X server maps, on a fresh profile
# (empty home, configuration, data and cache folders) under an Xvfb of its own,
# in a private session bus with an unlocked keyring as a desktop has one
# (scripts/with-session-bus.sh). The exec time is taken by the shell that
# execs the program; the map time by a watcher of the root window's map
# events (xev). One run first warms the disk cache and is not counted; then
# RUNS runs (default 5) print their times, the median and the load average.
# The service and update feed addresses point at a closed loopback port, so
# nothing leaves the machine (the start-up never waits for them).
#   scripts/startup-time.sh [RUNS]
# QV_BUILD_DIR: the build folder (default build/); QV_STARTUP_NO_BUILD=1 uses
# it as it is; QV_STARTUP_DISPLAY: the X display number for the Xvfb
# (default: a free one); QV_STARTUP_TRACE_DIR: keep each run's start-up trace
# (QV_STARTUP_TRACE, printed by the program) there as run-N.txt.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
runs="${1:-5}"

if [ -z "${QV_STARTUP_INNER:-}" ]; then
  if [ -z "${QV_STARTUP_NO_BUILD:-}" ]; then
    "$root/scripts/install-deps.sh"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
    cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" --target quorvantis
  fi
  [ -x "$build/quorvantis" ] || { echo "no program at $build/quorvantis" >&2; exit 1; }
  trace_dir=""
  if [ -n "${QV_STARTUP_TRACE_DIR:-}" ]; then
    trace_dir="$(realpath -m "$QV_STARTUP_TRACE_DIR")"
    mkdir -p "$trace_dir"
  fi
  QV_STARTUP_INNER=1 QV_BUILD_DIR="$(realpath "$build")" QV_STARTUP_TRACE_DIR="$trace_dir" \
    exec "$root/scripts/with-session-bus.sh" bash "$0" "$runs"
fi

work="$(mktemp -d)"
xvfb="" watcher="" app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${QV_STARTUP_DISPLAY:-}" ]; then
  Xvfb ":$QV_STARTUP_DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  echo "$QV_STARTUP_DISPLAY" >"$work/display"
else
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
fi
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
display=":$(tr -d '\n' <"$work/display")"
export DISPLAY="$display"
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done
xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

# One run: prints the milliseconds from exec to the first mapped window.
one_run() {
  local n="$1" run="$work/run-$1"
  mkdir -p "$run/home" "$run/runtime"
  chmod 700 "$run/runtime"
  mkfifo "$run/events"
  stdbuf -oL xev -display "$DISPLAY" -root -event substructure >"$run/events" 2>/dev/null &
  watcher=$!
  (
    while IFS= read -r line; do
      case "$line" in
      MapNotify*)
        echo "$EPOCHREALTIME" >"$run/mapped"
        break
        ;;
      esac
    done <"$run/events"
  ) &
  local reader=$!
  # The watcher selects the root's events once it runs.
  sleep 0.3

  HOME="$run/home" XDG_RUNTIME_DIR="$run/runtime" XDG_CONFIG_HOME="$run/home/.config" \
    XDG_DATA_HOME="$run/home/.local/share" XDG_CACHE_HOME="$run/home/.cache" \
    QUORVANTIS_API_BASE_URL=http://127.0.0.1:9 QUORVANTIS_WEBSITE=http://127.0.0.1:9 \
    QT_QPA_PLATFORM=xcb QV_STARTUP_TRACE=1 \
    bash -c 'echo "$EPOCHREALTIME" >"$0"; exec "$@"' "$run/started" "$QV_BUILD_DIR/quorvantis" \
    >"$run/app.log" 2>&1 &
  app=$!
  for _ in $(seq 600); do
    [ -s "$run/mapped" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
  done
  # Some steps are traced after the map: let them print.
  sleep 1
  kill -TERM "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  watcher=""
  kill "$reader" 2>/dev/null || true
  wait "$reader" 2>/dev/null || true
  if [ ! -s "$run/mapped" ]; then
    echo "run $n: no window was mapped" >&2
    cat "$run/app.log" >&2
    exit 1
  fi
  if [ -n "$QV_STARTUP_TRACE_DIR" ]; then
    local origin
    origin="$(sed -n 's/^\[start-up\] origin \([0-9.]*\) s.*/\1/p' "$run/app.log")"
    {
      [ -n "$origin" ] && awk -v a="$(cat "$run/started")" -v b="$origin" -v c="$(cat "$run/mapped")" \
        'BEGIN { printf "exec to libraries loaded: %.1f ms; exec to the window mapped: %.1f ms\n", (b - a) * 1000, (c - a) * 1000 }'
      grep '^\[start-up\]' "$run/app.log" || true
    } >"$QV_STARTUP_TRACE_DIR/run-$n.txt"
  fi
  awk -v a="$(cat "$run/started")" -v b="$(cat "$run/mapped")" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}

echo "load before: $(uptime)"
one_run 0 >/dev/null
times=()
for i in $(seq "$runs"); do
  t="$(one_run "$i")"
  times+=("$t")
  echo "run $i: $t ms from exec to the first mapped window"
done
echo "load after: $(uptime)"
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "median of %d runs: %.1f ms (min %.1f, max %.1f)\n", NR, m, v[1], v[NR] }'
