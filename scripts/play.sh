#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it; options go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target timberline
exec build/release/src/timberline "$@"
