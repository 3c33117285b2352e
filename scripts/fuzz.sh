#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan and fuzzes each
# for a given time.
#
#   scripts/fuzz.sh [seconds per target] [target ...]    (default 60 s, all targets)
#   scripts/fuzz.sh --list                               (the targets, one a line)
#
# Targets are the files fuzz/targets/<name>_fuzz.cpp. Each run starts from the
# checked-in seeds (fuzz/corpus/<name>) and past findings (fuzz/findings/<name>);
# what it learns stays in build-fuzz/corpus/<name>, new crashes are written to
# build-fuzz/findings/<name>/. Once a crash is mended, copy its file into
# fuzz/findings/<name>/: the normal test command then replays it for good.
# Exits non-zero when any target found something.
#
# Only the targets and the libraries they include are built. QV_JOBS sets the
# compile jobs (default: all cores), QV_FUZZ_PARALLEL how many targets fuzz at
# once (default 1), QV_FUZZ_BUILD_DIR the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--list" ]; then
  for source in "$root"/fuzz/targets/*_fuzz.cpp; do
    name="$(basename "$source")"
    echo "${name%_fuzz.cpp}"
  done
  exit 0
fi
build="${QV_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${QV_JOBS:-$(nproc)}"
parallel="${QV_FUZZ_PARALLEL:-1}"
seconds="${1:-60}"
shift || true

"$root/scripts/install-deps.sh"
"$root/scripts/install-fuzz-deps.sh"

# Line tables are all a sanitizer report needs, and compile faster.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_DEBUG_INFO=lines -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF \
  -DQV_BUILD_BENCH=OFF

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$build/fuzz/targets.txt")
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan_suppressions.txt:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

# Fuzzes one target; its summary line goes to fuzz-<name>.summary.
fuzz_one() {
  local name="$1"
  local corpus="$build/corpus/$name"
  local findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  local log="$build/fuzz-$name.log"
  local inputs=("$corpus" "$root/fuzz/corpus/$name")
  [ -d "$root/fuzz/findings/$name" ] && inputs+=("$root/fuzz/findings/$name")
  echo "== $name: fuzzing for ${seconds}s (log: $log)"
  local status=0
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -max_len=1048576 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${inputs[@]}" >"$log" 2>&1 || status=$?
  local runs took crashes
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1 || echo "?")
  took=$(grep -o 'stat::slowest_unit_time_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -n 1 || echo "?")
  crashes=$(find "$findings" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    echo "== $name found something (exit $status):"
    tail -n 40 "$log"
  fi
  printf '%-22s %12s executions  %4ss  slowest input %ss  findings %s  exit %s\n' \
    "$name" "$runs" "$seconds" "$took" "$crashes" "$status" >"$build/fuzz-$name.summary"
  [ "$status" -eq 0 ] && [ "$crashes" -eq 0 ]
}

failed=0
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

echo
for name in "${targets[@]}"; do
  cat "$build/fuzz-$name.summary"
done
exit "$failed"
