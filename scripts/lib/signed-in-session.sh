# Sourced by the screenshot scripts that need a signed-in application (after
# screenshot-common.sh): makes a throw-away profile whose "browser" is a
# stand-in that fetches the sign-in page with curl and follows its redirect
# back to the application, as a real one does, and writes $work/signin.sh.
# Nothing leaves the machine; the user's own profile, keyring and settings are
# not touched. A steps script run under Xvfb with the arguments
# "$build" "$work" "$shot" sources $work/signin.sh first: it starts the local
# development service and the application, signs in, and sets $wid (the
# window), $dev and $app (the processes, ended when the script exits).
# QV_DEV_SPEECH_SCRIPT, when exported, is the speech stand-in's script.

work="$(mktemp -d)"
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

# Qt hands URLs to xdg-open when it finds one on the PATH (and to $BROWSER
# otherwise): both are this stand-in.
cat >"$work/bin/xdg-open" <<'SH'
#!/bin/sh
exec curl -sSL --noproxy '*' --max-time 60 -o /dev/null "$1"
SH
chmod +x "$work/bin/xdg-open"

# A fresh profile and a session bus address that leads nowhere: no stored
# session, no desktop's own URL handler, nothing written to the real home, and
# no bus started behind our back (an autolaunched one would bring up a keyring
# that waits for someone to unlock it), so storing the token fails at once
# and the session lasts for this run.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
export PATH="$work/bin:$PATH" BROWSER="$work/bin/xdg-open"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export QT_QPA_PLATFORM=xcb

cat >"$work/signin.sh" <<'SH'
set -euo pipefail
build="$1" work="$2" shot="$3"
log() { echo "$(basename "$0"): $*" >&2; }

# A sound server as a desktop session has one, with a null output and a
# microphone fed from its monitor: the signed-in console lists the inputs.
pulse="$work/pulse"
mkdir -p "$pulse/home" "$pulse/run"
chmod 700 "$pulse/run"
HOME="$pulse/home" XDG_RUNTIME_DIR="$pulse/run" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$pulse/no-session-bus" \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --log-target=stderr \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$pulse/native" \
  --load="module-null-sink sink_name=qv_sink" 2>"$work/pulse.log" &
pulse_pid=$!
echo "autospawn = no" >"$pulse/client.conf"
export PULSE_SERVER="unix:$pulse/native" PULSE_CLIENTCONFIG="$pulse/client.conf"
export PULSE_COOKIE="$pulse/home/cookie"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl load-module module-remap-source master=qv_sink.monitor source_name=qv_mic \
  source_properties=device.description=Pulpit >/dev/null ||
  { log "no sound server"; cat "$work/pulse.log" >&2; kill "$pulse_pid"; exit 1; }

"$build/quorvantis_dev_service" --port 0 --realtime-port 0 --speech-port 0 --token-file "" \
  --env-file "$work/env" ${QV_DEV_SPEECH_SCRIPT:+--speech-script "$QV_DEV_SPEECH_SCRIPT"} \
  >/dev/null 2>"$work/dev.log" &
dev=$!
app=""
pulse=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$pulse" ] && kill "$pulse" 2>/dev/null || true
  kill "$dev" 2>/dev/null || true
  kill "$pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/env" ] && break; sleep 0.1; done
[ -s "$work/env" ] || { log "the development service did not start"; cat "$work/dev.log" >&2; exit 1; }
. "$work/env"

# A sound server of its own with a silent microphone, as the operator's
# computer has one: the console's microphone list asks for it.
mkdir -p "$work/pulse"
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --log-target=stderr \
  "--load=module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
  "--load=module-null-sink sink_name=qv_sink" >"$work/pulse.log" 2>&1 &
pulse=$!
export PULSE_SERVER="unix:$work/pulse/native"
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

"$build/quorvantis" >"$work/app.log" 2>&1 &
app=$!
wid="$(timeout 60 xdotool search --sync --limit 1 --name '^QuorVantis$')" ||
  { log "no application window"; cat "$work/app.log" >&2; exit 1; }
log "window $wid"

# The sign-in page comes once the start-up check of the (absent) stored
# session ends: until the service has exchanged a code, focus the page's one
# button with Tab and press it with the space bar.
signed_in=""
for _ in $(seq 30); do
  if grep -q "POST /api/v1/auth/google-desktop -> 200" "$work/dev.log"; then
    signed_in=yes
    break
  fi
  xdotool windowfocus "$wid" 2>/dev/null || true
  xdotool key --clearmodifiers Tab space
  sleep 2
done
[ -n "$signed_in" ] || { log "the sign-in did not complete"; cat "$work/dev.log" "$work/app.log" >&2; exit 1; }
log "signed in"
sleep 3
SH
