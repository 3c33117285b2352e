#!/usr/bin/env bash
# A whole service of the live path against the development service, sped up
# (bench/soak_bench.cpp): two hours of sermon at twelve times speed take about
# ten minutes. Prints a row of figures per five minutes of sermon and the
# counters the limits are about.
#   scripts/soak.sh                        # full length
#   scripts/soak.sh 30 15                  # 30 sermon minutes at 15x
#   QV_SOAK_CPUS=0,1 scripts/soak.sh       # as on a two-core machine: the program
#                                          # and its stand-ins on CPUs 0 and 1 only
#                                          # (taskset's list; the build is not held)
# The short one runs in CTest: ctest -R Soak
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" --target soak_bench
export QV_SOAK_MINUTES="${1:-120}"
export QV_SOAK_SPEED="${2:-12}"
# The cast window goes to the second of two offscreen screens.
export QT_QPA_PLATFORM="offscreen:configfile=$root/tests/e2e/offscreen_screens.json"
run=("$root/scripts/with-session-bus.sh" "$build/bench/soak_bench")
if [ -n "${QV_SOAK_CPUS:-}" ]; then
  run=(taskset -c "$QV_SOAK_CPUS" "${run[@]}")
fi
exec "${run[@]}" 2>"$build/soak.log"
