#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, only those that are missing.
# `install-deps.sh clang` adds the compiler of `make clang` and `make fuzz` (with libFuzzer and
# the sanitizer runtimes) and clang-tidy for `make lint`.
# Safe to run again: with everything present it only checks and exits.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make
  libbullet-dev          # physics
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev mesa-utils xvfb xauth   # window, GL, headless display
  libcurl4-openssl-dev   # HTTP client
  libssl-dev ca-certificates   # its certificate checks; the system's trusted roots
  openssl                # tests make their own certificate authority with it
  libsqlite3-dev         # preference store
  libglm-dev libfmt-dev libstb-dev nlohmann-json3-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libjs-chart.js         # the local tracker dashboard's charts (served from /usr/share/javascript)
  rapidjson-dev          # the JSON reader benchmark's yardstick (header-only)
  fonts-dejavu-core      # UI font
  clang-format-14        # `make test` checks the formatting first (`make format-check`)
  python3                # tools/reliability's probes (ctest runs their short forms) and the end-to-end test
  xdotool                # the end-to-end test drives the game window through the X server's input
)

# Optional groups, named as arguments: "clang" for `make clang`, `make fuzz` and `make lint` (Debian 12's
# clang 14 over libstdc++ 12); "browser" for the tests that drive headless Chromium (tools/browser);
# "web" for `make web` and `make web-test`: emscripten, and what scripts/build-web-deps.sh needs to
# fetch and unpack Debian's source packages and generate SQLite's amalgamation (tclsh), plus "browser".
for group in "$@"; do
  case "$group" in
    clang) packages+=(clang libclang-rt-14-dev clang-tidy-14) ;;
    browser) packages+=(chromium python3 python3-websocket) ;;
    web) packages+=(emscripten nodejs dpkg-dev xz-utils tcl make chromium python3 python3-websocket) ;;
    *) echo "error: unknown package group \"$group\" (known: clang, browser, web)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "error: need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
