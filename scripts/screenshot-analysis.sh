#!/usr/bin/env bash
# Makes the README's pictures of the difficulty window: the editor opens an
# example on a 1280 x 1024 X server of its own (Xvfb, no window manager), F6
# opens the window, the games finish, Ctrl+T puts the heat map on the canvas,
# and the part of the screen that holds the three windows is saved as
# docs/analysis.png; then F5 opens the play window as well, and the part of
# the screen that holds all four is docs/placement.png. With --english, the
# editor is kept set to English (editor/language=en) and the first picture is
# docs/english.png, the only one made.
#
#   scripts/screenshot-analysis.sh [--english] [BUILD_DIR [EXAMPLE]]
#
# BUILD_DIR defaults to build/release (what ./run.sh builds); EXAMPLE to
# data/examples/05-fortress.DAT.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/setup.sh
. "$DOVRANE_ROOT/scripts/setup.sh"
english=false
if [ "${1:-}" = --english ]; then
    english=true
    shift
fi
build=${1:-$DOVRANE_ROOT/build/release}
example=${2:-$DOVRANE_ROOT/data/examples/05-fortress.DAT}
out=$DOVRANE_ROOT/docs/analysis.png
placement=$DOVRANE_ROOT/docs/placement.png
analysis_title='難易度の分析'
if $english; then
    out=$DOVRANE_ROOT/docs/english.png
    analysis_title='Difficulty Analysis'
fi

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}"
[ -x "$build/src/dovrane" ] || {
    dovrane_configure "$build" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_TESTS=OFF
    cmake --build "$build" -j "$(nproc)" --target dovrane
}

tmp=$(mktemp -d)
export XDG_STATE_HOME=$tmp/state XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache \
    XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
if $english; then
    mkdir -p "$XDG_CONFIG_HOME/Dovrane"
    printf '[editor]\nlanguage=en\n' >"$XDG_CONFIG_HOME/Dovrane/Dovrane.conf"
fi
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
# A click on the hint line, under the canvas, gives the editor the keyboard
# and edits nothing.
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name 'Dovrane' | head -n1)")"
hint_x=$((X + 100)) hint_y=$((Y + HEIGHT - 8))
xdotool mousemove $hint_x $hint_y click 1
sleep 0.3
xdotool key F6
xdotool search --sync --onlyvisible --name "^$analysis_title\$" >/dev/null
# Games run until the editor's process comes to rest.
sleep 1
for _ in $(seq 120); do
    before=$(awk '{ print $14 + $15 }' "/proc/$editor/stat")
    sleep 1
    after=$(awk '{ print $14 + $15 }' "/proc/$editor/stat")
    [ $((after - before)) -le 1 ] && break
done
xdotool mousemove $hint_x $hint_y click 1
sleep 0.3
xdotool key ctrl+t
sleep 0.5
xdotool mousemove 0 0
import -window root "$tmp/screen.png"
# The part of the screen that holds every window the editor shows, and a
# margin for their frames.
crop() {
    local left=1280 top=1024 right=0 bottom=0 window
    for window in $(xdotool search --onlyvisible --pid "$editor"); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "$WIDTH" -gt 1 ] && [ "$HEIGHT" -gt 1 ] || continue
        left=$((X - 8 < left ? X - 8 : left))
        top=$((Y - 8 < top ? Y - 8 : top))
        right=$((X + WIDTH + 8 > right ? X + WIDTH + 8 : right))
        bottom=$((Y + HEIGHT + 8 > bottom ? Y + HEIGHT + 8 : bottom))
    done
    left=$((left < 0 ? 0 : left)) top=$((top < 0 ? 0 : top))
    right=$((right > 1280 ? 1280 : right)) bottom=$((bottom > 1024 ? 1024 : bottom))
    convert "$tmp/screen.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$1"
}
crop "$out"
echo "wrote $out"
$english && exit 0

xdotool key F5
xdotool search --sync --onlyvisible --name '^試遊$' >/dev/null
sleep 0.5
xdotool mousemove 0 0
import -window root "$tmp/screen.png"
crop "$placement"
echo "wrote $placement"
