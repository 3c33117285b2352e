#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and the developer
# tools need. Idempotent: only missing packages are fetched.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache lld pkg-config git
  qt6-base-dev libqt6opengl6-dev qt6-httpserver-dev qt6-websockets-dev
  qt6-multimedia-dev qt6-charts-dev qt6-svg-dev qt6-image-formats-plugins
  qcoro-qt6-dev nlohmann-json3-dev qtkeychain-qt6-dev libsecret-1-0
  libmpv-dev libzip-dev zipcmp zipmerge ziptool libsqlite3-dev sqlite3 libhpdf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-xserver-utils imagemagick fonts-inter xdotool curl
  fonts-ebgaramond fonts-lato fonts-manrope fonts-open-sans fonts-paratype fonts-quicksand
  fonts-roboto-unhinted
  dbus dbus-x11 gnome-keyring
  poppler-utils qpdf libreoffice-writer-nogui ffmpeg
  pulseaudio pulseaudio-utils
)

# One query for all of them: a query per package costs seconds on a busy machine.
declare -A installed=()
while read -r name status; do
  [ "$status" = ii ] && installed["$name"]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
