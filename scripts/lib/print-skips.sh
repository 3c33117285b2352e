#!/usr/bin/env bash
# Lists the test cases of the last ctest run that skipped themselves, each with
# the reason it printed (GoogleTest's "Skipped" message). A suite runs as one
# ctest test, so the cases are read from its output.
#   scripts/lib/print-skips.sh build/Testing/Temporary/LastTest.log
log="${1:?usage: $0 LastTest.log}"
[ -f "$log" ] || exit 0
awk '
  /: Skipped$/ { grab = 1; reason = ""; next }
  grab && /^\[  SKIPPED \] [^ ]+ \(/ {
    grab = 0; n++; lines[n] = "  " $4 ": " (reason == "" ? "(no reason given)" : reason); next
  }
  grab && /^\[/ { grab = 0; next }
  grab { reason = reason (reason == "" ? "" : " ") $0; next }
  END {
    if (n == 0) exit 0
    print "Skipped tests (" n "):"
    for (i = 1; i <= n; i++) print lines[i]
  }
' "$log"
