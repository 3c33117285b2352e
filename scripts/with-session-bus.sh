#!/usr/bin/env bash
# Runs a command inside a private D-Bus session bus with a throw-away, unlocked
# keyring (the Secret Service), so tests can use the real secure storage and
# session services without touching the user's own.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 <command> [args...]" >&2
  exit 2
fi
scratch="$(mktemp -d)"
chmod 700 "$scratch"
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
mkdir -m 700 "$scratch/run"
export HOME="$scratch"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
export QV_SESSION_BUS_TESTS=1
dbus-run-session -- sh -c '
  eval "$(printf qv-test-keyring | gnome-keyring-daemon --unlock --components=secrets)"
  "$@"
  status=$?
  [ -n "${GNOME_KEYRING_PID:-}" ] && kill "$GNOME_KEYRING_PID" 2>/dev/null
  exit $status
' sh "$@"
