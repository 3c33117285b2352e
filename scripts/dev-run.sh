#!/usr/bin/env bash
# Development tooling: runs the application against the local development
# service instead of the real service and Google. Builds both, starts the
# service on loopback (ports QV_DEV_PORT, default 47800, QV_DEV_REALTIME_PORT,
# default 47801, and QV_DEV_SPEECH_PORT, default 47802), then the application
# pointed at it. "Continue with Google" opens your browser on the service's
# sign-in step, which comes straight back signed in as its seeded staff account.
# QV_DEV_SPEECH_SCRIPT names a file of timed lines for the speech stand-in to
# say instead of its sermon (tools/dev_service/spoken_commands.script).
# QV_DEV_SPEECH_DOWN_WHILE names a file: while it exists the speech stand-in
# drops its connections and refuses new ones (touch it, then remove it, to see
# the program reconnect).
#   scripts/dev-run.sh [application arguments]
# On a built tree it starts at once: packages are installed only when one is
# missing, the build folder is configured only when it is not yet (or for
# another build type), and the build does only what changed sources need.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
type="${QV_BUILD_TYPE:-RelWithDebInfo}"

"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ] ||
  ! grep -qx "CMAKE_BUILD_TYPE:STRING=$type" "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
fi
# Ninja runs CMake again by itself when a CMakeLists or a globbed folder changed.
cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" --target quorvantis quorvantis_dev_service

work="$(mktemp -d)"
script=()
[ -n "${QV_DEV_SPEECH_SCRIPT:-}" ] && script=(--speech-script "$QV_DEV_SPEECH_SCRIPT")
[ -n "${QV_DEV_SPEECH_DOWN_WHILE:-}" ] && script+=(--speech-down-while "$QV_DEV_SPEECH_DOWN_WHILE")
"$build/quorvantis_dev_service" --port "${QV_DEV_PORT:-47800}" \
  --realtime-port "${QV_DEV_REALTIME_PORT:-47801}" --speech-port "${QV_DEV_SPEECH_PORT:-47802}" \
  --env-file "$work/env" "${script[@]}" &
dev=$!
trap 'kill "$dev" 2>/dev/null || true; wait "$dev" 2>/dev/null || true; rm -rf "$work"' EXIT

for _ in $(seq 200); do
  [ -s "$work/env" ] && break
  kill -0 "$dev" 2>/dev/null || { echo "the development service did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$work/env" ] || { echo "the development service did not start in time" >&2; exit 1; }
# shellcheck disable=SC1091
. "$work/env"
"$build/quorvantis" "$@"
