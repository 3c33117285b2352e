#!/usr/bin/env bash
# Lists the tests of the last ctest run that skipped themselves, each with the
# reason it printed (GoogleTest's "Skipped" message).
#   scripts/lib/print-skips.sh build/Testing/Temporary/LastTest.log
log="${1:?usage: $0 LastTest.log}"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); reason = ""; grab = 0; skipped = 0; next }
  /: Skipped$/ { grab = 1; next }
  grab && /^\[  SKIPPED \]/ { grab = 0; skipped = 1; next }
  grab { reason = reason (reason == "" ? "" : " ") $0; next }
  /^<end of output>/ { if (skipped) { n++; lines[n] = "  " name ": " (reason == "" ? "(no reason given)" : reason) } }
  END {
    if (n == 0) exit 0
    print "Skipped tests (" n "):"
    for (i = 1; i <= n; i++) print lines[i]
  }
' "$log"
