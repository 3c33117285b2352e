#!/usr/bin/env bash
# The sanitized run: the program-level tests (tests/e2e and the built program
# as a process) and the suites of media, casting, notes and transcription
# (with those of the video engine, the cast windows, the realtime client and
# the quit signals), built with
# AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of their
# own. A use of freed memory, an overflow or undefined behaviour ends the
# test that met it with the sanitizer's report. .ci/run runs it after the
# normal stage when what is left of CI's 90 minutes holds it.
#
#   scripts/test-sanitized.sh [ctest arguments...]
#
# QV_SANITIZE_BUILD_DIR: the build folder (default build-sanitize).
# QV_JOBS: compile jobs and tests at once (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="${QV_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

# Only what the run needs: the libraries, the program, the development
# service and the test programs of these folders (no benchmark, fuzz replay
# or tool).
started=$SECONDS
folders='^(e2e|features/(media|casting|notes|transcription)(/.*)?|platform/(video|cast_host)|core/(startup|services/realtime))$'
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_DEBUG_INFO=lines \
  -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF "-DQV_TEST_FOLDERS=$folders"
cmake --build "$build" -j "$jobs" --target qv_chosen_tests
echo "Sanitized build: $((SECONDS - started)) s"

# Reports go to the test's output; the first one ends the process. Leaks are
# looked for at each test process's end; another party's leaks are suppressed
# with their reason in lsan_suppressions.txt.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=0:suppressions=$root/scripts/lib/asan_suppressions.txt"
export LSAN_OPTIONS="suppressions=$root/scripts/lib/lsan_suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/lib/ubsan_suppressions.txt"
cd "$build"
status=0
started=$SECONDS
"$root/scripts/with-session-bus.sh" ctest --output-on-failure -j "$jobs" --timeout 900 "$@" ||
  status=$?
echo "Sanitized tests: $((SECONDS - started)) s"
"$root/scripts/lib/print-skips.sh" "$build/Testing/Temporary/LastTest.log"
exit "$status"
