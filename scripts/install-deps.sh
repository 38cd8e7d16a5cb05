#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test.
# Only missing packages are installed; nothing is downloaded at build time.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build pkg-config clang-format ccache
  # engine libraries
  libsdl2-dev libepoxy-dev libglm-dev libbullet-dev librecast-dev
  libopenal-dev libsqlite3-dev libcurl4-openssl-dev libstb-dev libnotify-dev
  # the levels file
  libtomlplusplus-dev
  # models: glTF reading and vertex-cache ordering
  libtinygltf-dev libmeshoptimizer-dev
  # offscreen GL (llvmpipe) and fonts
  libgl1-mesa-dri libegl1 fonts-dejavu-core
  # tests and benchmarks; the reference GLSL compiler checks the shaders as
  # GLSL ES 3.00
  libgtest-dev libgmock-dev libbenchmark-dev glslang-tools python3
  # the fuzz preset: clang with its libFuzzer runtime
  clang libclang-rt-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
