#!/usr/bin/env bash
# Builds the libraries of the web build (SDL2, Bullet, SQLite) for WebAssembly from Debian's own
# source packages, once: `build-web-deps.sh [folder]` (default build-web-deps). Debian's emscripten
# has no SDL2 port and cannot download one, so nothing comes from anywhere but Debian's archive.
# The source list is the folder's own (apt's -o options), so /etc/apt stays as it is. Each library
# is built once and marked done; delete the folder to build them again.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${1:-$root/build-web-deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)
prefix=$deps/prefix
jobs=${WEB_DEPS_JOBS:-3}
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript tools need acorn from there

step() { echo "web deps: $*"; }
# Runs a build step with its output in a log, shown only when it fails.
logged() {
  local log=$1; shift
  if ! "$@" > "$log" 2>&1; then
    tail -n 40 "$log"
    echo "error: web deps: a build step failed (log: $log); fix it and run again" >&2
    exit 1
  fi
}

# Debian's bookworm sources, with apt's state kept inside the folder.
apt_dir=$deps/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  > "$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "APT::Sandbox::User=root")

fetch_sources() {
  local sources=$deps/sources
  if [ -f "$sources/.done" ]; then return; fi
  step "fetching the source packages libsdl2, bullet, sqlite3 (Debian bookworm)"
  logged "$deps/apt-update.log" apt-get "${apt_options[@]}" update
  rm -rf "$sources" && mkdir -p "$sources"
  (cd "$sources" && logged "$deps/apt-source.log" apt-get "${apt_options[@]}" source --download-only libsdl2 bullet sqlite3)
  for dsc in "$sources"/*.dsc; do
    (cd "$sources" && logged "$deps/dpkg-source.log" dpkg-source --no-check -x "$dsc")
  done
  touch "$sources/.done"
}

source_dir() { find "$deps/sources" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

build_sdl2() {
  if [ -f "$prefix/.sdl2" ]; then return; fi
  local src build
  src=$(source_dir libsdl2)
  build=$deps/build/sdl2
  step "SDL2: configuring (about 5 minutes: every check runs the WebAssembly compiler)"
  rm -rf "$build" && mkdir -p "$build"
  logged "$deps/sdl2.log" emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
  step "SDL2: building"
  logged "$deps/sdl2-build.log" cmake --build "$build" -j "$jobs"
  logged "$deps/sdl2-install.log" cmake --install "$build"
  touch "$prefix/.sdl2"
}

build_bullet() {
  if [ -f "$prefix/.bullet" ]; then return; fi
  local src build
  src=$(source_dir bullet)
  build=$deps/build/bullet
  step "Bullet: configuring and building its three libraries (single precision, like Debian's)"
  rm -rf "$build" && mkdir -p "$build"
  logged "$deps/bullet.log" emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_EXTRAS=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
  logged "$deps/bullet-build.log" cmake --build "$build" -j "$jobs" --target LinearMath BulletCollision BulletDynamics
  mkdir -p "$prefix/lib" "$prefix/include/bullet"
  find "$build" -name 'libLinearMath.a' -o -name 'libBulletCollision.a' -o -name 'libBulletDynamics.a' |
    xargs -I{} cp {} "$prefix/lib/"
  (cd "$src/src" && find . -name '*.h' -exec install -D -m 644 {} "$prefix/include/bullet/{}" \;)
  touch "$prefix/.bullet"
}

build_sqlite() {
  if [ -f "$prefix/.sqlite" ]; then return; fi
  local src build
  src=$(source_dir sqlite3)
  build=$deps/build/sqlite
  step "SQLite: generating the amalgamation (native configure), then compiling it for WebAssembly"
  rm -rf "$build" && mkdir -p "$build"
  (cd "$build" && logged "$deps/sqlite.log" "$src/configure" --disable-tcl)
  logged "$deps/sqlite-amalgamation.log" make -C "$build" sqlite3.c
  # Single-threaded like the game; no shared-library loading in the browser.
  logged "$deps/sqlite-build.log" emcc -O2 -c "$build/sqlite3.c" -o "$build/sqlite3.o" \
    -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0
  mkdir -p "$prefix/lib" "$prefix/include"
  rm -f "$prefix/lib/libsqlite3.a"
  logged "$deps/sqlite-ar.log" emar rcs "$prefix/lib/libsqlite3.a" "$build/sqlite3.o"
  cp "$build/sqlite3.h" "$build/sqlite3ext.h" "$prefix/include/"
  touch "$prefix/.sqlite"
}

# Header-only libraries the native build takes from Debian's packages: the same headers, linked
# into a folder of their own so the WebAssembly compiler sees none of the system's C headers.
link_headers() {
  local inc=$prefix/include-headers
  mkdir -p "$inc"
  for h in fmt nlohmann glm stb; do
    [ -e "$inc/$h" ] || ln -s "/usr/include/$h" "$inc/$h"
  done
}

command -v emcc > /dev/null || { echo "error: emcc not found: run scripts/install-deps.sh web" >&2; exit 1; }
fetch_sources
build_sqlite
build_bullet
build_sdl2
link_headers
step "ready in $prefix"
