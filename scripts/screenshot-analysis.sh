#!/usr/bin/env bash
# Makes the README's pictures of the difficulty window: the editor opens an
# example on a 1280 x 1024 X server of its own (Xvfb, no window manager), F6
# opens the window, the games finish, Ctrl+T puts the heat map on the canvas,
# and the part of the screen that holds the three windows is saved as
# docs/analysis.png; then F5 opens the play window as well, and the part of
# the screen that holds all four is docs/placement.png.
#
#   scripts/screenshot-analysis.sh [BUILD_DIR [EXAMPLE]]
#
# BUILD_DIR defaults to build/release (what ./run.sh builds); EXAMPLE to
# data/examples/05-fortress.DAT.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/setup.sh
. "$DOVRANE_ROOT/scripts/setup.sh"
build=${1:-$DOVRANE_ROOT/build/release}
example=${2:-$DOVRANE_ROOT/data/examples/05-fortress.DAT}
out=$DOVRANE_ROOT/docs/analysis.png
placement=$DOVRANE_ROOT/docs/placement.png

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}"
[ -x "$build/src/dovrane" ] || {
    dovrane_configure "$build" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_TESTS=OFF
    cmake --build "$build" -j "$(nproc)" --target dovrane
}

tmp=$(mktemp -d)
export XDG_STATE_HOME=$tmp/state XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache \
    XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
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
xdotool key F6
xdotool search --sync --onlyvisible --name '^難易度の分析$' >/dev/null
# Games run until the editor's process comes to rest.
sleep 1
for _ in $(seq 120); do
    before=$(awk '{ print $14 + $15 }' "/proc/$editor/stat")
    sleep 1
    after=$(awk '{ print $14 + $15 }' "/proc/$editor/stat")
    [ $((after - before)) -le 1 ] && break
done
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
sleep 0.3
xdotool key ctrl+t
sleep 0.5
xdotool mousemove 0 0
import -window root "$tmp/screen.png"
# From the editor's left edge to the difficulty window's right edge, from the
# top of the screen to below the palette or the difficulty window, whichever
# is lower.
window=$(xdotool search --onlyvisible --name '^難易度の分析$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"
bottom=$((Y + HEIGHT + 8 > 620 ? Y + HEIGHT + 8 : 620))
bottom=$((bottom > 1024 ? 1024 : bottom))
right=$((X + WIDTH + 8 > 1280 ? 1280 : X + WIDTH + 8))
convert "$tmp/screen.png" -crop "$((right - 205))x$bottom+205+0" +repage "$out"
echo "wrote $out"

xdotool key F5
play=$(xdotool search --sync --onlyvisible --name '^試遊$' | head -n1)
sleep 0.5
xdotool mousemove 0 0
import -window root "$tmp/screen.png"
# To the right and lower edges of the play window or the difficulty window,
# whichever lies further.
eval "$(xdotool getwindowgeometry --shell "$play")"
bottom=$((Y + HEIGHT + 8 > bottom ? Y + HEIGHT + 8 : bottom))
bottom=$((bottom > 1024 ? 1024 : bottom))
right=$((X + WIDTH + 8 > right ? X + WIDTH + 8 : right))
right=$((right > 1280 ? 1280 : right))
convert "$tmp/screen.png" -crop "$((right - 205))x$bottom+205+0" +repage "$placement"
echo "wrote $placement"
