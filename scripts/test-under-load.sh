#!/usr/bin/env bash
# Runs the whole suite the way a small, busy CI machine would: pinned to two
# cores, beside busy workers pinned to the same cores whose load comes and
# goes at random (busy for a fraction of a second to two seconds, then idle as
# long). A steady load hides the faults this finds: a test that waited a fixed
# time, reused a time measured once, or checked before the state it needed.
# Several runs in a row; the failures of each run are listed at the end.
#
#   scripts/test-under-load.sh [RUNS] [ctest arguments...]   (RUNS: 3)
#
# QV_LOAD_CPUS: the cores, as taskset takes them (default "0,1").
# QV_LOAD_WORKERS: busy workers beside the suite (default 4).
# QV_LOAD_CTEST_JOBS: tests at once (default: as many as the cores).
# QV_BUILD_DIR and QV_JOBS as for scripts/test.sh; the build itself is not
# pinned. Logs go to <build>/under-load/run-N.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
jobs="${QV_JOBS:-$(nproc)}"
runs=3
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  runs="$1"
  shift
fi
cpus="${QV_LOAD_CPUS:-0,1}"
workers="${QV_LOAD_WORKERS:-4}"
ctest_jobs="${QV_LOAD_CTEST_JOBS:-$(taskset -c "$cpus" nproc)}"

"$root/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}" \
  -DQV_DEBUG_INFO="${QV_DEBUG_INFO:-lines}"
cmake --build "$build" -j "$jobs"

# One worker: busy 0.1 to 2 s, then idle as long, for ever. The busy part is
# bash arithmetic on the clock, which keeps one core fully busy.
load_worker() {
  local busy_us until now
  while :; do
    busy_us=$(((RANDOM % 1900 + 100) * 1000))
    until=$((${EPOCHREALTIME/./} + busy_us))
    now=${EPOCHREALTIME/./}
    while ((now < until)); do
      now=${EPOCHREALTIME/./}
    done
    sleep "$((busy_us / 1000000)).$(printf '%06d' $((busy_us % 1000000)))"
  done
}

worker_pids=()
stop_load() {
  local pid
  for pid in "${worker_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${worker_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  worker_pids=()
}
trap stop_load EXIT

for _ in $(seq "$workers"); do
  taskset -c "$cpus" bash -c "$(declare -f load_worker); load_worker" &
  worker_pids+=("$!")
done

logs="$build/under-load"
mkdir -p "$logs"
summary=()
failed_runs=0
cd "$build"
for run in $(seq "$runs"); do
  log="$logs/run-$run.log"
  echo "== run $run of $runs: cores $cpus, $workers workers coming and going, ctest -j$ctest_jobs"
  started=$SECONDS
  status=0
  taskset -c "$cpus" "$root/scripts/with-session-bus.sh" \
    ctest --output-on-failure -j "$ctest_jobs" --timeout 300 "$@" >"$log" 2>&1 || status=$?
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  failures="$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)"
  count=0
  [ -n "$failures" ] && count="$(printf '%s\n' "$failures" | wc -l)"
  if [ "$status" -ne 0 ] && [ "$count" -eq 0 ]; then
    failures="  ctest ended with status $status (see $log)"
    count=1
  fi
  grep -E '^[0-9]+% tests passed' "$log" || true
  line="run $run: $count failed in $((SECONDS - started)) s, load average $load"
  echo "$line"
  [ -n "$failures" ] && printf '%s\n' "$failures"
  summary+=("$line")
  [ -n "$failures" ] && summary+=("$failures")
  [ "$count" -gt 0 ] && failed_runs=$((failed_runs + 1))
done

echo "== $runs runs under a load that comes and goes on cores $cpus ($build/under-load):"
printf '%s\n' "${summary[@]}"
[ "$failed_runs" -eq 0 ]
