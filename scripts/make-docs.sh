#!/bin/sh
# Renders the README's pictures into docs/ with the game itself: each
# script in docs/scripts/ plays a screen headless on a fresh store and takes
# its screenshots. Usage: scripts/make-docs.sh [path/to/timberline]
set -eu
cd "$(dirname "$0")/.."
game=${1:-build/release/src/timberline}
if [ ! -x "$game" ]; then
    echo "make-docs: no game at $game; build it first (cmake --preset release && cmake --build --preset release)" >&2
    exit 1
fi
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
mkdir -p docs
play() {  # play SCRIPT [extra options]: the scene comes from its "# scene:" line
    script=$1
    shift
    scene=$(sed -n 's/^# scene: //p' "$script")
    rm -rf "$store/data"
    "$game" --headless --window 1280x720 --scene "$scene" --data-dir "$store/data" \
        --script "$script" "$@" >"$store/log" 2>&1 || {
        cat "$store/log" >&2
        echo "make-docs: $script failed" >&2
        exit 1
    }
}
for s in menu shop level hunt win; do
    play "docs/scripts/$s.txt"
done
# The scope needs the sniper rifle in hand: a first run stores the choice.
rm -rf "$store/data"
printf 'set-int WeaponNo 6\nquit\n' >"$store/seed.txt"
"$game" --headless --scene 1 --data-dir "$store/data" --script "$store/seed.txt" >/dev/null 2>&1
scene=5
"$game" --headless --window 1280x720 --scene $scene --data-dir "$store/data" \
    --script docs/scripts/scope.txt >"$store/log" 2>&1 || {
    cat "$store/log" >&2
    exit 1
}
echo "make-docs: pictures in docs/:" $(cd docs && ls *.png)
