#!/usr/bin/env bash
# The game in a phone's browser: installs what is missing (Debian's emscripten
# and chromium, the Debian source packages of the libraries), builds the
# libraries for WebAssembly once per machine into a cache outside the
# checkout, builds the game into build/web/ and serves it on 127.0.0.1:8080.
#   scripts/web.sh               build and serve
#   scripts/web.sh --build-only  build only (CI)
# The library cache is $TQ_WEB_CACHE, else ~/.cache/timberline-web; each
# library lives in <name>-<Debian version>-em<Emscripten version>-<recipe>/
# so a new version or recipe builds beside the old one and a second build
# reuses what is there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build_only=0
case "${1:-}" in
  --build-only) build_only=1 ;;
  "") ;;
  *) echo "usage: scripts/web.sh [--build-only]" >&2; exit 2 ;;
esac

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# --- [packages] ----------------------------------------------------------------
# The compiler, the browser the test drives, the tools that unpack and
# configure Debian's sources, and the header-only libraries used as on desktop.
PACKAGES=(emscripten chromium dpkg-dev tcl xz-utils cmake ninja-build python3 nodejs
          libglm-dev libstb-dev nlohmann-json3-dev libtomlplusplus-dev fonts-dejavu-core)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "web: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's emscripten finds its JavaScript tools here; the system's Python
# starts it without any version manager's shims in between.
export NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
cache=${TQ_WEB_CACHE:-$HOME/.cache/timberline-web}
mkdir -p "$cache"
emver=$(cat /usr/share/emscripten/emscripten-version.txt | tr -d '"')
jobs=${TQ_WEB_JOBS:-$(nproc)}

# --- [sources] -----------------------------------------------------------------
# Source packages come through apt with a deb-src entry of our own, mirroring
# the machine's binary entries; a source the machine's suite no longer carries
# is taken from Debian's unstable suite through a private apt state.
src_list=/etc/apt/sources.list.d/timberline-web-src.sources
ensure_deb_src() {
  [ -f "$src_list" ] && return
  local from=/etc/apt/sources.list.d/debian.sources
  if [ -f "$from" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$from" | $SUDO tee "$src_list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
      $SUDO tee "${src_list%.sources}.list" >/dev/null
  fi
  $SUDO apt-get update -qq
}

unstable_apt() {
  local d=$cache/apt-unstable
  if [ ! -f "$d/sources.list" ]; then
    mkdir -p "$d/lists/partial" "$d/cache"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian sid main" \
      >"$d/sources.list"
  fi
  local opts=(-o Dir::Etc::sourcelist="$d/sources.list" -o Dir::Etc::sourceparts=-
              -o Dir::State::Lists="$d/lists" -o Dir::Cache="$d/cache")
  [ -n "$(ls "$d/lists" 2>/dev/null | grep Sources)" ] || apt-get "${opts[@]}" update -qq
  "$@" "${opts[@]}"
}

# source_version PKG: the version apt would fetch.
source_version() {
  apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | head -1
}

# fetch_source PKG VERSION DIR: the unpacked, patched source tree in DIR;
# DIR/.source says which source it is.
fetch_source() {
  local pkg=$1 ver=$2 dir=$3 tmp from
  [ -f "$dir/.unpacked" ] && return
  tmp=$(mktemp -d)
  from="$pkg $ver"
  if ! (cd "$tmp" && apt-get source -qq --download-only "$pkg=$ver" >/dev/null 2>&1); then
    rm -f "$tmp"/*
    from="$pkg $(unstable_apt apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | head -1)"
    from="$from (Debian unstable: $ver is not on the mirror)"
    echo "web: $pkg $ver is not on the mirror; taking Debian unstable's $pkg source" >&2
    (cd "$tmp" && unstable_apt apt-get source -qq --download-only "$pkg" >/dev/null 2>&1) || true
  fi
  rm -rf "$dir" && mkdir -p "$dir"
  # The .dsc may be missing where the tarballs are not: unpack them by hand.
  local orig deb
  orig=$(ls "$tmp"/*.orig.tar.* 2>/dev/null | grep -v -- '-www\|\.asc$' | head -1)
  deb=$(ls "$tmp"/*.debian.tar.* 2>/dev/null | head -1)
  [ -n "$orig" ] || { echo "web: cannot fetch the source of $pkg" >&2; exit 1; }
  tar -xf "$orig" -C "$dir" --strip-components=1
  if [ -n "$deb" ]; then
    tar -xf "$deb" -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
      grep -v '^\s*#' "$dir/debian/patches/series" | while read -r p _; do
        [ -n "$p" ] && patch -s -p1 -d "$dir" <"$dir/debian/patches/$p"
      done
    fi
  fi
  rm -rf "$tmp"
  echo "$from" >"$dir/.source"
  touch "$dir/.unpacked"
}

# --- [libraries] ---------------------------------------------------------------
# One line per library: name, Debian source package, builder. A builder gets
# the source tree in $src and installs include/ and lib/ into $out.
prefixes=()
lib() {
  local name=$1 pkg=$2 builder=$3 ver
  ensure_deb_src
  ver=$(source_version "$pkg")
  [ -n "$ver" ] || { echo "web: no source package $pkg" >&2; exit 1; }
  # A changed recipe builds anew beside the old one.
  local recipe
  recipe=$(declare -f "$builder" em_archive config_file | md5sum | cut -c1-8)
  local out=$cache/$name-$ver-em$emver-$recipe
  if [ ! -f "$out/.built" ]; then
    echo "web: building $name $ver for WebAssembly"
    local t0=$SECONDS
    src=$cache/src/$pkg-$ver
    fetch_source "$pkg" "$ver" "$src"
    rm -rf "$out" && mkdir -p "$out/include" "$out/lib"
    (cd "$src" && "$builder")
    [ -f "$src/.source" ] || echo "$pkg $ver" >"$src/.source"
    cp "$src/.source" "$out/.source"
    touch "$out/.built"
    echo "web: $name built in $((SECONDS - t0)) s"
  fi
  prefixes+=("$out")
}

# emcc over a list of files into one static library, $jobs at a time.
em_archive() {
  local name=$1 objs=$out/obj; shift
  mkdir -p "$objs"
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'f={}; case "$f" in *.c) cc=emcc ;; *) cc=em++ ;; esac; $cc $0 -c "$f" -o "$1/$(echo "$f" | tr / _).o"' \
    "-O2 -DNDEBUG $EXTRA_FLAGS" "$objs"
  emar rcs "$out/lib/lib$name.a" "$objs"/*.o
  rm -rf "$objs"
}

# A CMake package file for a library built here without its own CMake:
# config_file PACKAGE TARGET LIBRARY...
config_file() {
  local pkg=$1 target=$2 dir=$out/lib/cmake/$1; shift 2
  mkdir -p "$dir"
  {
    echo "add_library($target INTERFACE IMPORTED)"
    echo "target_include_directories($target INTERFACE \"$out/include\")"
    for l in "$@"; do echo "target_link_libraries($target INTERFACE \"$out/lib/lib$l.a\")"; done
  } >"$dir/${pkg}Config.cmake"
}

# SDL's own CMake spends minutes probing the compiler here; its sources are
# compiled directly instead with the configuration SDL ships for Emscripten
# (include/SDL_config_emscripten.h), taking each subsystem's generic code and
# its Emscripten backend.
build_sdl2() {
  local files=() d sub
  files+=(src/*.c src/libm/*.c)
  for d in atomic audio cpuinfo dynapi events file haptic joystick locale misc power \
           render sensor stdlib thread timer video; do
    files+=(src/$d/*.c)
    for sub in emscripten dummy disk generic unix dlopen virtual software opengles2 yuv2rgb; do
      [ -d src/$d/$sub ] && files+=(src/$d/$sub/*.c)
    done
  done
  files+=(src/filesystem/emscripten/*.c src/loadso/dlopen/*.c)
  EXTRA_FLAGS="-Iinclude" em_archive SDL2 "${files[@]}"
  mkdir -p "$out/include/SDL2"
  install -m644 include/*.h "$out/include/SDL2/"
}

# Only the collision world and its maths: the game uses no dynamics.
build_bullet() {
  EXTRA_FLAGS="-Isrc" em_archive BulletCollision \
    $(find src/BulletCollision -name '*.cpp')
  EXTRA_FLAGS="-Isrc" em_archive LinearMath $(find src/LinearMath -name '*.cpp' -not -path '*TaskScheduler*')
  (cd src && find BulletCollision LinearMath -name '*.h' -exec install -D -m644 {} "$out/include/bullet/{}" \;)
  install -m644 src/btBulletCollisionCommon.h "$out/include/bullet/"
}

build_recast() {
  local part
  for part in Recast Detour DetourCrowd; do
    EXTRA_FLAGS="-IRecast/Include -IDetour/Include -IDetourCrowd/Include" \
      em_archive "$part" $(ls $part/Source/*.cpp)
    install -m644 $part/Include/*.h -Dt "$out/include/recastnavigation"
  done
}

# tinygltf as Debian builds it: with stb_image and stb_image_write from
# Debian's libstb-dev for embedded images.
build_tinygltf() {
  mkdir -p "$out/host"
  ln -sfn /usr/include/nlohmann "$out/host/nlohmann"
  ln -sfn /usr/include/stb/stb_image.h "$out/host/stb_image.h"
  ln -sfn /usr/include/stb/stb_image_write.h "$out/host/stb_image_write.h"
  printf '#define STB_IMAGE_IMPLEMENTATION\n#include <stb_image.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n' \
    >"$out/host/stb_image.cpp"
  EXTRA_FLAGS="-I. -isystem $out/host" em_archive tinygltf tiny_gltf.cpp "$out/host/stb_image.cpp"
  install -m644 tiny_gltf.h "$out/include/"
  config_file TinyGLTF TinyGLTF::TinyGLTF tinygltf
  rm -rf "$out/host"
}

build_meshoptimizer() {
  EXTRA_FLAGS="" em_archive meshoptimizer $(ls src/*.cpp)
  install -m644 src/meshoptimizer.h "$out/include/"
  config_file meshoptimizer meshoptimizer::meshoptimizer meshoptimizer
}

# The amalgamation is made from the canonical sources (tclsh), then built
# without threads (the page has one).
build_sqlite() {
  mkdir -p "$out/build"
  (cd "$out/build" && "$src/configure" --disable-tcl >/dev/null && make -s sqlite3.c >/dev/null)
  emcc -O2 -DNDEBUG -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$out/build/sqlite3.c" -o "$out/build/sqlite3.o"
  emar rcs "$out/lib/libsqlite3.a" "$out/build/sqlite3.o"
  install -m644 "$out/build/sqlite3.h" "$out/build/sqlite3ext.h" "$out/include/"
  rm -rf "$out/build"
}

t_libs=$SECONDS
lib sdl2 libsdl2 build_sdl2
lib bullet bullet build_bullet
lib recast recastnavigation build_recast
lib sqlite3 sqlite3 build_sqlite
lib tinygltf tinygltf build_tinygltf
lib meshoptimizer meshoptimizer build_meshoptimizer
echo "web: libraries ready in $((SECONDS - t_libs)) s (cache $cache)"

# --- [game] --------------------------------------------------------------------
t_game=$SECONDS
cmake --preset web -DTQ_WEB_PREFIXES="$(IFS=';'; echo "${prefixes[*]}")" >/dev/null
cmake --build --preset web -j "$jobs"
echo "web: game built in $((SECONDS - t_game)) s into build/web/"

[ "$build_only" = 1 ] && exit 0
echo "web: open http://127.0.0.1:8080/ (on a phone in the same network, see README)"
exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build/web/site
