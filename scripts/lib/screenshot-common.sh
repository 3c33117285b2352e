# Sourced by the screenshot scripts: sets root, build and out (the first
# argument, default build/screenshots), installs what is missing and builds
# the targets given to build_targets.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${QV_BUILD_DIR:-$root/build}"
out="$(realpath -m "${1:-$build/screenshots}")"
mkdir -p "$out"

build_targets() {
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${QV_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
  cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" --target "$@"
}
