#!/usr/bin/env bash
# Cross-builds the game for ARM64 (a phone's processor) and runs its headless
# tests there under emulation (qemu-user): installs what is missing (the cross
# compiler, the ":arm64" library packages, qemu), builds the `arm64` preset,
# and runs CTest through the emulator. Tests that need a GL context skip
# themselves with their reason.
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

scripts/install-deps.sh
ARM_LIBS=(
  libsdl2-dev libepoxy-dev libbullet-dev librecast-dev libopenal-dev libsqlite3-dev
  libcurl4-openssl-dev libnotify-dev libgtest-dev libgmock-dev libstb-dev
)
PACKAGES=(g++-aarch64-linux-gnu qemu-user)
for p in "${ARM_LIBS[@]}"; do PACKAGES+=("$p:arm64"); done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "test-arm64: adding the arm64 package architecture"
    $SUDO dpkg --add-architecture arm64
  fi
  echo "test-arm64: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
command -v qemu-aarch64 >/dev/null || { echo "test-arm64: qemu-aarch64 is missing (Debian's qemu-user)"; exit 1; }

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
start=$(date +%s)
cmake --preset arm64 >/dev/null
cmake --build --preset arm64 -j "$(nproc)"
ctest --preset arm64 -j "$(nproc)"
echo "== arm64: built and tested under qemu in $(( $(date +%s) - start )) s"
