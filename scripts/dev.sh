#!/usr/bin/env bash
# Sets up a Debian 12 machine for Kalvora, builds it, and runs it or its tests.
#   scripts/dev.sh run     install what is missing, build, start the recorder
#   scripts/dev.sh test    install what is missing, build (warnings as errors), run every test
#   scripts/dev.sh test-sanitize [logic]   the same in a separate ASan/UBSan build; with
#                  "logic", only the programs and tests without Qt (what CI runs)
#   scripts/dev.sh fuzz [SECONDS]  the libFuzzer targets in a clang build, SECONDS each (30)
#   scripts/dev.sh check-format    install what is missing, fail on a file clang-format would change
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mode=${1:-run}

packages=(
  build-essential cmake ninja-build pkg-config python3 clang-format
  libsqlite3-dev sqlite3 libssl-dev libx11-dev libfontconfig-dev libpng-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  fonts-ipafont-gothic desktop-file-utils libglib2.0-bin
  xvfb xauth icewm openbox xdotool x11-utils imagemagick
  dbus dbus-daemon at-spi2-core python3-dbusmock
  qt6-multimedia-dev libfluidsynth-dev libcdio-dev libcdio-paranoia-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good timgm6mb-soundfont
  pulseaudio pulseaudio-utils sox
  groff-base lintian
  libwayland-dev libwayland-bin qt6-wayland sway foot wtype
  libpq-dev postgresql
)
# libFuzzer. Clang 14 cannot compile libstdc++'s std::expected; 16 can.
fuzz_packages=(clang-16 libclang-rt-16-dev)

install_missing() {
  local missing=()
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  # An empty package list means apt-get update has never run on this machine.
  if [ -z "$(find /var/lib/apt/lists -mindepth 1 -maxdepth 1 ! -name lock ! -name partial \
        -print -quit 2>/dev/null)" ] || \
     ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)

build() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
}

case "$mode" in
  run)
    install_missing
    build "$root/build"
    exec "$root/build/src/kalvo"
    ;;
  test)
    install_missing
    build "$root/build" -DKALVORA_WERROR=ON -DKALVORA_TEST_PACKAGE=ON
    ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 600
    ;;
  test-sanitize)
    install_missing
    dir=$root/build-sanitize
    gui=()
    if [ "${2:-}" = logic ]; then
      dir=$root/build-sanitize-logic
      gui=(-DKALVORA_BUILD_GUI=OFF)
    fi
    # -O1 with line tables: what the sanitizers' reports need, at less than half the build time.
    build "$dir" -DKALVORA_WERROR=ON -DKALVORA_SANITIZE=ON -DKALVORA_BUILD_BENCH=OFF "${gui[@]}" \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
    ;;
  fuzz)
    install_missing "${fuzz_packages[@]}"
    build "$root/build-fuzz" -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
      -DKALVORA_FUZZ=ON -DKALVORA_WERROR=ON -DKALVORA_BUILD_GUI=OFF -DKALVORA_BUILD_TESTS=OFF \
      -DKALVORA_BUILD_BENCH=OFF \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    KALVORA_FUZZ_BUILD="$root/build-fuzz" "$root/fuzz/run.sh" "${2:-30}"
    ;;
  check-format)
    install_missing
    exec "$root/scripts/check-format.sh"
    ;;
  *)
    echo "usage: $0 run|test|test-sanitize [logic]|fuzz [SECONDS]|check-format" >&2
    exit 2
    ;;
esac
