#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless:
# the release build, then address+undefined sanitizers, then the thread
# sanitizer on the tests that use threads, then a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# A compiler cache kept outside the checkout makes a second run on the same
# machine cheap; paths are taken relative to the checkout so any clone hits.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
fi

# Each build tree is removed once its tests pass (the compiler cache keeps a
# rebuild cheap), so a full run needs the disk of one tree, not five; set
# TQ_KEEP_BUILDS=1 to keep them for a look afterwards.
prune() {
  if [ "${TQ_KEEP_BUILDS:-0}" != 1 ]; then rm -rf "build/$1"; fi
}
echo "== disk: $(df -h --output=avail . | tail -1 | tr -d ' ') free"

# The game for the browser first: the release tests play it in headless
# Chromium (its libraries are built once per machine and kept).
echo "== web"
scripts/web.sh --build-only

for preset in release asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  targets=()
  # The thread sanitizer runs only the programs labelled for it.
  if [ "$preset" = tsan ]; then targets=(--target tsan-programs); fi
  cmake --build --preset "$preset" -j "$jobs" "${targets[@]}"
  ctest --preset "$preset" -j "$jobs"
  prune "$preset"
done
# The date reader under libFuzzer for 15 seconds (clang, address+undefined).
echo "== fuzz"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz
prune fuzz
# What a packager does: plain CMake with its defaults, then install.
echo "== plain Release build and install"
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF >/dev/null
cmake --build build/plain -j "$jobs"
rm -rf build/plain-install
cmake --install build/plain --prefix "$PWD/build/plain-install" >/dev/null
for f in bin/timberline share/applications/timberline-quarry.desktop \
         share/icons/hicolor/256x256/apps/timberline-quarry.png; do
  [ -f "build/plain-install/$f" ] || { echo "the install lacks $f"; exit 1; }
done
build/plain-install/bin/timberline --version
prune plain
prune web
echo "== all tests passed"
