#!/usr/bin/env bash
# Starts the real editor on an X server (run it under xvfb-run), edits with
# real mouse clicks and a quick stroke, takes the last edit back and brings
# it back with the keys, uses the editor's keys from the palette, and checks
# the screen's pixels; then leaves through the File menu and expects a clean
# exit. Then starts it again with a stage named on the command line, copies
# a row of it into a second running editor through the clipboard, refuses a
# paste of 3 MB that xclip holds without ending xclip, and last
# ends an editor with kill -9 after an edit and expects the next start to
# offer the stage back; and an edit left by an Open of another stage and
# File > Exit is offered back at the next start. On the way it opens the
# difficulty and play windows and checks that no window covers another
# (placement.png), and that the play window, moved, comes back there at the
# next start; and F7 lists the stages of the named stage's folder (stages.png)
# and Ctrl+PageDown opens the next one.
#   smoke.sh BINARY OUTPUT_DIR STAGE_FILE        (on a 1280 x 1024 screen)
set -euo pipefail
binary=$1
out=$2
stage=$3
mkdir -p "$out"
cd "$out"
# Recovery copies, settings and kept figures go to folders of the test's own.
export XDG_STATE_HOME=$PWD/state XDG_CONFIG_HOME=$PWD/config XDG_CACHE_HOME=$PWD/cache
rm -rf "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"

fail() {
    echo "smoke: $*" >&2
    exit 1
}

# The colour of one screen pixel as RRGGBB.
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1 | tr -d '#'
}

"$binary" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

xdotool search --sync --onlyvisible --name '^Dovrane$' >/dev/null
xdotool search --sync --onlyvisible --name '^OptionDialog$' >/dev/null
sleep 0.5

# Without a window manager the client area stands where the program put it:
# (213, 179) on the screen, the canvas's client area 6 px right and 10 down.
ox=$((213 + 4 + 2))
oy=$((179 + 8 + 2))
click() { xdotool mousemove $((ox + $1)) $((oy + $2)) click "$3"; }

import -window root start.png
[ "$(pixel start.png $((ox + 45)) $((oy + 23)))" = 6892BF ] || fail "the canvas is not blue at start"

click 45 23 1                 # a white brick in slot 25
click 95 37 1                 # and one in slot 39
click 100 100 1
click 100 100 3               # placed and erased again
xdotool key ctrl+w            # grid on
# Pick red from the palette (swatch 5 at (56, 32) in its client area).
xdotool mousemove $((590 + 60)) $((404 + 36)) click 1
click 165 205 1
sleep 0.3
import -window root edited.png

expect() {
    local got
    got=$(pixel edited.png $((ox + $1)) $((oy + $2)))
    [ "$got" = "$3" ] || fail "pixel ($1, $2) is $got, expected $3 ($4)"
}
expect 31 21 FFFFFF "first brick, top-left"
expect 59 29 FFFFFF "first brick, bottom-right"
expect 91 31 FFFFFF "second brick"
expect 101 101 6892BF "erased brick"
expect 30 25 00FFFF "grid line"
expect 45 20 00FFFF "grid line"
expect 170 205 FF0000 "red brick"
expect 15 5 6892BF "empty cell"

# Ctrl+Z takes the red brick back, with no box left over; Ctrl+Y brings it back.
shot() {
    sleep 0.3
    import -window root "$1"
}
xdotool key ctrl+z
shot undone.png
[ "$(pixel undone.png $((ox + 170)) $((oy + 205)))" = 6892BF ] || fail "Ctrl+Z left the red brick"
[ "$(pixel undone.png $((ox + 45)) $((oy + 20)))" = 00FFFF ] || fail "the grid is not back after Ctrl+Z"
[ "$(pixel undone.png $((ox + 31)) $((oy + 21)))" = FFFFFF ] || fail "Ctrl+Z took more than one step"
xdotool key ctrl+y
shot redone.png
[ "$(pixel redone.png $((ox + 170)) $((oy + 205)))" = FF0000 ] || fail "Ctrl+Y did not bring the red brick back"

# A quick stroke: one reported move across the whole of row 30 fills all of it.
xdotool mousemove $((ox + 5)) $((oy + 305)) mousedown 1
xdotool mousemove $((ox + 355)) $((oy + 305))
xdotool mouseup 1
shot stroke.png
for x in 15 45 75 105 135 165 195 225 255 285 315 345; do
    [ "$(pixel stroke.png $((ox + x)) $((oy + 305)))" = FF0000 ] ||
        fail "the quick stroke left cell ($x, 305) empty"
done

# A click on a swatch makes the palette the active window; Ctrl+W still
# toggles the editor's grid (off: the canvas is cleared and redrawn without it).
xdotool mousemove $((590 + 12)) $((404 + 4)) click 1 # white
xdotool key ctrl+w
shot gridoff.png
[ "$(pixel gridoff.png $((ox + 45)) $((oy + 20)))" = 6892BF ] ||
    fail "Ctrl+W after a swatch click did not turn the grid off"
[ "$(pixel gridoff.png $((ox + 170)) $((oy + 205)))" = FF0000 ] || fail "the bricks are not back"
xdotool key ctrl+w
shot gridon.png
[ "$(pixel gridon.png $((ox + 45)) $((oy + 20)))" = 00FFFF ] ||
    fail "Ctrl+W from the palette did not turn the grid on again"

# F6 opens the difficulty window beside the editor, F5 the play window: no
# window covers another (by their geometry, and in placement.png).
xdotool key F6
xdotool search --sync --onlyvisible --name '^難易度の分析$' >/dev/null ||
    fail "F6 did not open the difficulty window"
sleep 3
import -window root analysis.png
xdotool key F5
play=$(xdotool search --sync --onlyvisible --name '^試遊$' | head -n1) ||
    fail "F5 did not open the play window"
sleep 0.5
import -window root placement.png
# "NAME X Y WIDTH HEIGHT" of each window on the screen.
geometries() {
    local name id
    for name in Dovrane OptionDialog 難易度の分析 試遊; do
        for id in $(xdotool search --onlyvisible --name "^$name\$"); do
            eval "$(xdotool getwindowgeometry --shell "$id")"
            echo "$name $X $Y $WIDTH $HEIGHT"
        done
    done
}
geometries >geometries.txt
[ "$(wc -l <geometries.txt)" = 4 ] || fail "not the four windows: $(cat geometries.txt)"
while read -r a ax ay aw ah; do
    while read -r b bx by bw bh; do
        [ "$a" = "$b" ] && continue
        if [ $ax -lt $((bx + bw)) ] && [ $bx -lt $((ax + aw)) ] &&
            [ $ay -lt $((by + bh)) ] && [ $by -lt $((ay + ah)) ]; then
            fail "$a ($ax, $ay, ${aw}x$ah) covers $b ($bx, $by, ${bw}x$bh)"
        fi
    done <geometries.txt
    [ $((ax + aw)) -le 1280 ] && [ $((ay + ah)) -le 1024 ] || fail "$a is off the screen"
done <geometries.txt

# The person moves the play window; Esc closes it.
xdotool windowmove "$play" 40 630
sleep 0.3
xdotool key Escape

# File > Exit, then waits up to 5 s for the editor ($pid) to end; fails with
# the message given unless it did. (A click on the hint line gives the editor
# back the keyboard, which its menus' letters need.)
exit_through_menu() {
    xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
    sleep 0.3
    xdotool key alt+f
    sleep 0.3
    xdotool key x
    for _ in $(seq 50); do
        kill -0 $pid 2>/dev/null || break
        sleep 0.1
    done
    kill -0 $pid 2>/dev/null && fail "$1"
    return 0
}

# File > Exit ends the program with its windows.
exit_through_menu "the editor is still running after File > Exit"
wait $pid || fail "the editor exited with status $?"
trap - EXIT

# The Exit above left unsaved edits, which are kept for the next start; this
# run is about the named file.
rm -rf "$XDG_STATE_HOME"

# dovrane FILE opens the stage after start-up: its sixth row is light grey.
"$binary" "$stage" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
xdotool search --sync --onlyvisible --name '^Dovrane$' >/dev/null
sleep 0.8
import -window root named.png
[ "$(pixel named.png $((ox + 15)) $((oy + 65)))" = E0E0E0 ] ||
    fail "the stage named on the command line does not show"
# The play window opens where the person left it in the last run.
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
xdotool key F5
play=$(xdotool search --sync --onlyvisible --name '^試遊$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$play")"
[ "$X,$Y" = 40,630 ] || fail "the play window opened at ($X, $Y), not where it was left"
xdotool key Escape
# F7 lists the stages of the examples beside the editor (stages.png); Ctrl+PageDown
# opens the next one of the set, which the canvas shows.
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
xdotool key F7
xdotool search --sync --onlyvisible --name '^ステージ一覧$' >/dev/null ||
    fail "F7 did not open the stage list"
sleep 3
import -window root stages.png
canvas() { convert "$1" -crop "361x401+$ox+$oy" -depth 8 rgb:- | md5sum; }
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
xdotool key ctrl+Next
sleep 0.8
import -window root next-stage.png
[ "$(canvas stages.png)" != "$(canvas next-stage.png)" ] ||
    fail "Ctrl+PageDown did not open the next stage of the set"
kill $pid
wait $pid 2>/dev/null || true
trap - EXIT
rm -rf "$XDG_STATE_HOME"

# How many windows are titled Dovrane: the editor, and a question if one shows.
windows() { xdotool search --onlyvisible --name '^Dovrane$' 2>/dev/null | wc -l; }

# A paste from a second running editor: the named stage's seventh row,
# selected with 範囲選択 (S) in one editor and copied with Ctrl+Insert, is
# pasted by a second one started over it with Ctrl+V, where it was copied
# from (the pointer is off the canvas), and placed with Enter.
"$binary" "$stage" &
first=$!
trap 'kill $first 2>/dev/null || true' EXIT
xdotool search --sync --onlyvisible --name '^Dovrane$' >/dev/null
sleep 0.8
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
xdotool key s
xdotool mousemove $((ox + 5)) $((oy + 65)) mousedown 1
xdotool mousemove $((ox + 355)) $((oy + 65))
xdotool mouseup 1
xdotool key ctrl+Insert
"$binary" &
second=$!
trap 'kill $first $second 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ "$(windows)" = 2 ] && break
    sleep 0.1
done
[ "$(windows)" = 2 ] || fail "the second editor does not show"
sleep 0.8
import -window root second.png
[ "$(pixel second.png $((ox + 15)) $((oy + 65)))" = 6892BF ] ||
    fail "the second editor is not the one on top"
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
xdotool mousemove 5 5
xdotool key ctrl+v
sleep 0.3
xdotool key Return
shot pasted.png
[ "$(pixel pasted.png $((ox + 15)) $((oy + 65)))" = E0E0E0 ] ||
    fail "the row copied in one editor was not pasted into the other"
[ "$(pixel pasted.png $((ox + 345)) $((oy + 65)))" = E0E0E0 ] ||
    fail "the pasted row is not whole"
[ "$(pixel pasted.png $((ox + 15)) $((oy + 75)))" = 6892BF ] ||
    fail "the paste reached below the copied row"

# A clipboard of 3 MB that another program (xclip) holds: Ctrl+V is refused
# with a message, and xclip, whose transfer the editor took to its end off
# the window's thread, still holds the clipboard whole.
kill $first
wait $first 2>/dev/null || true
head -c 2300000 /dev/urandom | base64 -w 76 >big.txt
xclip -selection clipboard -i big.txt &
holder=$!
trap 'kill $second $holder 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1 && break
    sleep 0.1
done
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
xdotool key ctrl+v
for _ in $(seq 50); do
    [ "$(windows)" = 2 ] && break
    sleep 0.1
done
[ "$(windows)" = 2 ] || fail "a paste of 3 MB from another program was not refused with a message"
xdotool key Return
sleep 0.5
[ "$(windows)" = 1 ] || fail "the refusal of a large paste did not close"
[ "$(timeout 20 xclip -selection clipboard -o | wc -c)" = "$(stat -c %s big.txt)" ] ||
    fail "after the refused paste, xclip no longer holds the clipboard whole"
kill $second $holder 2>/dev/null || true
wait $second $holder 2>/dev/null || true
trap - EXIT
rm -rf "$XDG_STATE_HOME"
start() {
    "$binary" &
    pid=$!
    trap 'kill -9 $pid 2>/dev/null || true' EXIT
    xdotool search --sync --onlyvisible --name '^OptionDialog$' >/dev/null
    sleep 0.8
}
stop() {
    kill -9 $pid
    wait $pid 2>/dev/null || true
    trap - EXIT
}

# An edit, two seconds, and the process killed: the next start offers the
# stage back, and 復元 (the default button, Enter) shows it.
start
[ "$(windows)" = 1 ] || fail "a start without a recovery copy asks something"
click 45 23 1
sleep 2.5
stop
start
[ "$(windows)" = 2 ] || fail "the start after kill -9 does not offer the unsaved stage"
xdotool key Return
sleep 0.5
import -window root restored.png
[ "$(pixel restored.png $((ox + 31)) $((oy + 21)))" = FFFFFF ] ||
    fail "the restored stage does not show the brick"
stop
# Still unsaved, it is offered again; 破棄 (Alt+D) discards it for good.
start
[ "$(windows)" = 2 ] || fail "the restored, unsaved stage is not offered again"
xdotool key alt+d
sleep 0.3
stop
start
[ "$(windows)" = 1 ] || fail "a start after 破棄 still asks"
stop
rm -rf "$XDG_STATE_HOME"

# An edit of one stage, then another opened through the file dialog, then
# File > Exit, which asks nothing (a copy keeps the edits): the next start
# offers the first stage's edits, and 復元 shows them.
cp "$stage" first.DAT
for _ in $(seq 480); do printf '0,0,0,0,0,0\r\n'; done >second.DAT
"$binary" "$PWD/first.DAT" &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT
xdotool search --sync --onlyvisible --name '^OptionDialog$' >/dev/null
sleep 0.8
click 345 395 1
sleep 0.3
import -window root first.png
[ "$(pixel first.png $((ox + 345)) $((oy + 395)))" = FFFFFF ] || fail "the edit of first.DAT does not show"
xdotool mousemove $((213 + 100)) $((179 + 420)) click 1
xdotool key ctrl+o
for _ in $(seq 50); do
    xdotool search --onlyvisible --name 'ファイルを開く' >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 0.3
xdotool type --delay 2 "$PWD/second.DAT"
xdotool key Return
sleep 0.8
import -window root second-opened.png
[ "$(pixel second-opened.png $((ox + 15)) $((oy + 65)))" = 6892BF ] ||
    fail "second.DAT did not open through the file dialog"
[ "$(windows)" = 1 ] || fail "opening second.DAT asked something"
exit_through_menu "File > Exit with a copy of the edits did not end the editor"
wait $pid || true
trap - EXIT
start
[ "$(windows)" = 2 ] || fail "the edits of first.DAT, left by an Open, are not offered"
xdotool key Return
sleep 0.5
import -window root first-restored.png
[ "$(pixel first-restored.png $((ox + 345)) $((oy + 395)))" = FFFFFF ] ||
    fail "the restored edits of first.DAT do not show"
[ "$(pixel first-restored.png $((ox + 15)) $((oy + 65)))" = E0E0E0 ] ||
    fail "the restored stage is not first.DAT's"
stop
echo "smoke: ok"
