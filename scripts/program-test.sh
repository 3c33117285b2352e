#!/usr/bin/env bash
# The built program as a process, end to end (CTest "Program.RunsAsAProcess"):
# under Xvfb, in a fresh profile and a private session bus with a throw-away
# keyring, against the local development service. It starts, signs in through
# the browser step (lib/signed-in-session.sh), creates its Bible database with
# the built-in King James text, makes the transcription controller (with a
# sound server running, as in a desktop session), quits on SIGTERM as at the end of a desktop
# session with exit status 0, and its output holds no error line.
#   scripts/program-test.sh BUILD_DIR
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:?usage: $0 BUILD_DIR}")"
source "$root/scripts/lib/signed-in-session.sh"

cat >"$work/steps.sh" <<'SH'
. "$2/signin.sh"
fail() { log "$*"; cat "$work/app.log" >&2; exit 1; }

# Signed in, the program puts the built-in text into a new Bible database.
db="$XDG_DATA_HOME/QuorVantis/QuorVantis/quorvantis/bibles.db"
kjv="SELECT COUNT(*) FROM bible_verses v JOIN bible_versions b ON b.id = v.version_id
     WHERE b.abbreviation = 'KJV' AND b.source = 'bundled'"
seeded=""
for _ in $(seq 240); do
  if [ "$(sqlite3 -readonly "$db" "$kjv" 2>/dev/null)" = 31102 ]; then
    seeded=yes
    break
  fi
  sleep 0.5
done
[ -n "$seeded" ] || fail "no built-in King James text in $db"
john="SELECT content FROM bible_verses v JOIN bible_versions b ON b.id = v.version_id
      WHERE b.abbreviation = 'KJV' AND book = 'John' AND chapter = 3 AND verse = 16"
sqlite3 -readonly "$db" "$john" | grep -q "^For God so loved the world" ||
  fail "John 3:16 is not in $db"
log "Bible database created"

# The transcription controller is made for the signed-in operator: its
# start-up asks for the speech key (and lists the session's microphones).
made=""
for _ in $(seq 100); do
  grep -q "GET /api/v1/config/stt-key -> 200" "$work/dev.log" && { made=yes; break; }
  sleep 0.1
done
[ -n "$made" ] || { cat "$work/dev.log" >&2; fail "the transcription controller was not made at sign-in"; }
log "transcription controller made"

# The end of a desktop session.
kill -TERM "$app"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
log "quit with status 0"

log "its output:"
sed 's/^/  /' "$work/app.log" >&2
if grep -nEi 'error|fail|exception|uncaught|critical|fatal|abort|warning' "$work/app.log"; then
  fail "error lines in the program's output"
fi
SH

# The private bus replaces the profile's dead bus address, and its keyring
# takes the session token for real.
"$root/scripts/with-session-bus.sh" \
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/steps.sh" "$build" "$work" -
