#!/usr/bin/env bash
# Renders the application icon (data/timberline-quarry.png, 256x256) with the
# game itself: a square screenshot of the "icon" scene. Run after a build;
# the result is committed so that packagers need no GL to install it.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/src/timberline}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bin" --headless --scene icon --frames 2 \
  --window 256x256 --data-dir "$data" --screenshot data/timberline-quarry.png
