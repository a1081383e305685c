#!/usr/bin/env bash
# Makes the README's picture of the interface in English: the editor, kept
# set to English (editor/language=en), opens an example on a 1280 x 1024 X
# server of its own (Xvfb, no window manager) with the grid and the hardness
# on, F6 opens the difficulty window, the games finish, and the part of the
# screen that holds the editor, the palette and the difficulty window is
# saved as docs/english.png.
#
#   scripts/screenshot-english.sh [BUILD_DIR [EXAMPLE]]
#
# BUILD_DIR defaults to build/release (what ./run.sh builds); EXAMPLE to
# data/examples/04-heart.DAT.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/setup.sh
. "$DOVRANE_ROOT/scripts/setup.sh"
build=${1:-$DOVRANE_ROOT/build/release}
example=${2:-$DOVRANE_ROOT/data/examples/04-heart.DAT}
out=$DOVRANE_ROOT/docs/english.png

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}"
[ -x "$build/src/dovrane" ] || {
    dovrane_configure "$build" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_TESTS=OFF
    cmake --build "$build" -j "$(nproc)" --target dovrane
}

tmp=$(mktemp -d)
export XDG_STATE_HOME=$tmp/state XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache \
    XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$XDG_CONFIG_HOME/Dovrane"
printf '[editor]\nlanguage=en\n' >"$XDG_CONFIG_HOME/Dovrane/Dovrane.conf"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -wr -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xserver=$!
trap 'kill $xserver 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
done
DISPLAY=:$(head -n1 "$tmp/display")
export DISPLAY QT_QPA_PLATFORM=xcb

"$build/src/dovrane" "$example" 2>"$tmp/editor.log" &
editor=$!
trap 'kill $editor $xserver 2>/dev/null || true; rm -rf "$tmp"' EXIT
xdotool search --sync --onlyvisible --name '^OptionDialog$' >/dev/null
sleep 0.5
# A click on the hint line gives the editor the keyboard and edits nothing.
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
sleep 0.3
xdotool key ctrl+w ctrl+h F6
xdotool search --sync --onlyvisible --name '^Difficulty Analysis$' >/dev/null
# Games run until the editor's process comes to rest.
sleep 1
for _ in $(seq 120); do
    before=$(awk '{ print $14 + $15 }' "/proc/$editor/stat")
    sleep 1
    after=$(awk '{ print $14 + $15 }' "/proc/$editor/stat")
    [ $((after - before)) -le 1 ] && break
done
xdotool mousemove 0 0
sleep 0.3
import -window root "$tmp/screen.png"
# The smallest part of the screen that holds the editor, the palette and the
# difficulty window, with a margin of 8 pixels.
left=1280 top=1024 right=0 bottom=0
for name in '^Dovrane$' '^OptionDialog$' '^Difficulty Analysis$'; do
    window=$(xdotool search --onlyvisible --name "$name" | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The editor's menu bar and frame stand above and left of its client area.
    [ "$X" -lt "$left" ] && left=$X
    [ "$Y" -lt "$top" ] && top=$Y
    [ $((X + WIDTH)) -gt "$right" ] && right=$((X + WIDTH))
    [ $((Y + HEIGHT)) -gt "$bottom" ] && bottom=$((Y + HEIGHT))
done
left=$((left > 30 ? left - 30 : 0)) top=$((top > 30 ? top - 30 : 0))
right=$((right + 8 > 1280 ? 1280 : right + 8)) bottom=$((bottom + 8 > 1024 ? 1024 : bottom + 8))
convert "$tmp/screen.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out"
echo "wrote $out"
