#!/bin/sh
# Makes data/models/*.glb again from tools/models/make_models.py with Blender
# run headless (Debian's `blender`, 3.4 or later). The files are committed:
# building and testing never need this. Names after the folder make only
# those models, e.g. `scripts/make-models.sh deer weapon_mp5`.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v blender >/dev/null 2>&1; then
    echo "make-models: Blender is not installed; apt-get install blender" >&2
    exit 1
fi
out="$root/data/models"
mkdir -p "$out"
blender -b --factory-startup -noaudio -P "$root/tools/models/make_models.py" -- "$out" "$@" \
    >"${TMPDIR:-/tmp}/make-models.log" 2>&1 || {
    tail -n 30 "${TMPDIR:-/tmp}/make-models.log" >&2
    exit 1
}
grep -E '^[a-z]+: walk' "${TMPDIR:-/tmp}/make-models.log" || true
du -ch "$out"/*.glb | tail -n 1
