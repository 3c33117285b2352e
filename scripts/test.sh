#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless,
# inside a private session bus with a throw-away unlocked keyring, so that the
# tests of the real keyring and screensaver services run too. Skipped tests
# are listed at the end with their reasons.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
jobs="${QV_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"

export QT_QPA_PLATFORM=offscreen

# Line tables only (enough for a backtrace) unless QV_DEBUG_INFO=full asks for
# a debugger's; CI and a new checkout build the same.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}" \
  -DQV_DEBUG_INFO="${QV_DEBUG_INFO:-lines}"
cmake --build "$build" -j "$jobs"
# The benchmarks are no test, but CI keeps them building.
if [ -n "${CI:-}" ]; then
  cmake --build "$build" -j "$jobs" --target benchmarks
fi
cd "$build"
status=0
"$root/scripts/with-session-bus.sh" ctest --output-on-failure -j "$jobs" --timeout 300 "$@" ||
  status=$?
"$root/scripts/lib/print-skips.sh" "$build/Testing/Temporary/LastTest.log"
exit "$status"
