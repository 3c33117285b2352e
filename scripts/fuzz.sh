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
export QT_QPA_PLATFORM=offscreen

summary=()
failed=0
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  log="$build/fuzz-$name.log"
  inputs=("$corpus" "$root/fuzz/corpus/$name")
  [ -d "$root/fuzz/findings/$name" ] && inputs+=("$root/fuzz/findings/$name")
  echo "== $name: fuzzing for ${seconds}s (log: $log)"
  status=0
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -max_len=1048576 -print_final_stats=1 -artifact_prefix="$findings/" \
    "${inputs[@]}" >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  took=$(grep -o 'stat::slowest_unit_time_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  crashes=$(find "$findings" -type f | wc -l)
  if [ "$status" -ne 0 ] || [ "$crashes" -ne 0 ]; then
    failed=1
    tail -n 40 "$log"
  fi
  summary+=("$(printf '%-16s %12s executions  %4ss  slowest input %ss  findings %s' \
    "$name" "$runs" "$seconds" "$took" "$crashes")")
done

echo
printf '%s\n' "${summary[@]}"
exit "$failed"
