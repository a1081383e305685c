#!/usr/bin/env bash
# Start-up time, resident memory and idle CPU of the editor, beside the same
# figures for two Qt 6 programs measured in the same run, so that the ratios
# hold on a busy machine:
#   reference  bench/ui/reference_window: what the editor must show at the
#              least (the same three Japanese menus, a line of text in IPA
#              PGothic, a second window with a 30-entry list and two buttons)
#   bare       bench/ui/bare_window: an empty window
#
#   bench/idle.sh [BUILD_DIR]
#
# Builds the three programs in BUILD_DIR (default build/bench, a Release
# build), starts an X server of its own (Xvfb) and measures one program at a
# time:
#   start      from the fork of the program to the mapping of its last window:
#              the median of STARTS runs (default 5), timed by an xev that
#              watches the root window
#   at start   VmRSS 3 s after the start, and in brackets its RssAnon (the
#              part that is not pages of files: libraries, fonts)
#   after Open the same once the program has shown Qt's file dialog through
#              File > Open (Ctrl+O) and opened a file with it: for the editor
#              a full stage (a brick in each of the 480 cells and a 481st
#              record), then the grid through Ctrl+W; a screenshot checks that
#              both are on the canvas
#   idle CPU   utime + stime of the process (/proc/PID/stat) over the 10 s
#              that follow; in brackets the threads' run time from schedstat,
#              to the nanosecond; and the X server's utime + stime meanwhile
# "bare + 10 ms timer" is the bare window with a QTimer that does nothing.
#
# Last, what the difficulty window and its kept figures add to the editor:
# the editor opens the examples in data/examples one after the other through
# the file dialog, once as it is and once with the difficulty window opened
# first (F6), waiting each time until the process is quiet (the games of that
# stage are done); VmRSS (RssAnon) at the end of each run, and the difference.
# Prints figures; asserts no time.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/setup.sh
. "$DOVRANE_ROOT/scripts/setup.sh"

build=${1:-$DOVRANE_ROOT/build/bench}
starts=${STARTS:-5}

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}" x11-utils
dovrane_configure "$build" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_BENCH=ON -DDOVRANE_TESTS=OFF
cmake --build "$build" -j "$(nproc)" --target dovrane bare_window reference_window
editor=$build/src/dovrane
bare=$build/bench/ui/bare_window
reference=$build/bench/ui/reference_window

tmp=$(mktemp -d)
# The editor's recovery copies go to a folder of this run's own: copies left by
# other runs would be offered at start, with a question in front of the windows.
export XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache
children=()
cleanup() {
    local p
    for p in "${children[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for p in "${children[@]}"; do
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

fail() {
    echo "idle.sh: $*" >&2
    exit 1
}

# A stage file with a brick in every cell and a 481st record.
stage=$tmp/full.DAT
colors=(255 65280 16711680 65535 16777215 8421504)
for ((k = 0; k < 480; k++)); do
    column=$((k % 12)) row=$((k / 12))
    printf '%d,%d,10,30,%d,%d\r\n' $((k % 30 + 1)) "${colors[k % 6]}" $((column * 30)) $((row * 10))
done >"$stage"
printf '4,16711935,10,30,100,200\r\n' >>"$stage"

# An X server of our own, on the first free display.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xserver=$!
children+=("$xserver")
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
done
[ -s "$tmp/display" ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
display=$(head -n1 "$tmp/display")
export DISPLAY=:$display
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$tmp/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One line with the time of day for every top-level window that is mapped.
mkfifo "$tmp/xev"
stdbuf -oL xev -root -event substructure >"$tmp/xev" 2>/dev/null &
children+=("$!")
: >"$tmp/maps"
(
    mapped=0
    while IFS= read -r line; do
        case $line in
        MapNotify*) mapped=1 ;;
        *"override NO"*) [ $mapped = 1 ] && echo "$EPOCHREALTIME" ;;
        *) mapped=0 ;;
        esac
    done <"$tmp/xev" >>"$tmp/maps"
) &
children+=("$!")
sleep 0.5

micros() { # EPOCHREALTIME -> microseconds
    local t=${1//[.,]/}
    echo $((10#$t))
}

# launch NAME: starts the program NAME, sets pid, t0 and maps_before.
launch() {
    local lines
    mapfile -t lines <"$tmp/maps"
    maps_before=${#lines[@]}
    local command
    case $1 in
    editor) command=("$editor") ;;
    reference) command=("$reference") ;;
    bare) command=("$bare") ;;
    bare_timer) command=("$bare" --timer) ;;
    esac
    t0=$(micros "$EPOCHREALTIME")
    "${command[@]}" >>"$tmp/programs.log" 2>&1 &
    pid=$!
}

# wait_mapped COUNT: waits for COUNT windows of the program and prints the
# milliseconds from its start to the last of them.
wait_mapped() {
    local lines want=$((maps_before + $1))
    for _ in $(seq 3000); do
        mapfile -t lines <"$tmp/maps"
        [ ${#lines[@]} -ge $want ] && break
        sleep 0.01
    done
    [ ${#lines[@]} -ge $want ] || fail "no window appeared in 30 s"
    local t1
    t1=$(micros "${lines[want - 1]}")
    echo $(((t1 - t0) / 1000))
}

stop() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

windows_of() { case $1 in editor | reference) echo 2 ;; *) echo 1 ;; esac; }

# CPU of a process in clock ticks (utime + stime).
cpu_ticks() {
    local stat rest f
    stat=$(<"/proc/$1/stat")
    rest=${stat##*) }
    read -r -a f <<<"$rest"
    echo $((f[11] + f[12]))
}
# Run time of all threads of a process in nanoseconds.
run_ns() {
    local total=0 s t
    for s in /proc/"$1"/task/*/schedstat; do
        read -r t _ <"$s" || continue
        total=$((total + t))
    done
    echo $total
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
rss_kib() { awk -v f="${2:-VmRSS}:" '$1 == f { print $2 }' "/proc/$1/status"; }

# The colour of one screen pixel as RRGGBB.
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -n1 | tr -d '#'
}

# True while a visible window has the title. xdotool gives up on an X error when
# a window goes away during its search (the file dialog's popups come and go),
# so a failed search is asked again.
window_shown() {
    local _
    for _ in 1 2 3; do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# open_through_dialog X Y [FILE]: gives the window at screen point (X, Y) the
# keyboard with a click that edits nothing, opens FILE (the full stage unless
# named) through Qt's file dialog (Ctrl+O) and waits for the dialog to close.
open_through_dialog() {
    local file=${3:-$stage}
    xdotool mousemove "$1" "$2" click 1
    sleep 0.3
    xdotool key ctrl+o
    for _ in $(seq 100); do
        window_shown 'ファイルを開く' && break
        sleep 0.1
    done
    window_shown "ファイルを開く" || fail "no file dialog appeared in the ${label[$p]}"
    sleep 0.3
    xdotool type --delay 2 "$file"
    for _ in 1 2 3; do
        xdotool key Return
        sleep 0.5
        window_shown 'ファイルを開く' || break
    done
    window_shown 'ファイルを開く' && fail "the file dialog did not close"
    # The 481st record is never saved, which the editor tells in a message
    # box of its own title: closed here.
    sleep 0.3
    if [ "$(xdotool search --onlyvisible --name '^Dovrane$' 2>/dev/null | wc -l)" -gt 1 ]; then
        xdotool key Escape
        sleep 0.3
    fi
    xdotool click 1 # the pointer is still where it was
    sleep 0.3
}

check_full_stage() {
    xdotool key ctrl+w
    sleep 0.3
    # The canvas's client area stands at (219, 189) on the screen.
    import -window root "$tmp/shot.png"
    local got
    got="$(pixel "$tmp/shot.png" $((219 + 15)) $((189 + 5)))"
    [ "$got" = FF0000 ] || fail "slot 0 is $got on the screen: the stage did not load"
    got="$(pixel "$tmp/shot.png" $((219 + 110)) $((189 + 205)))"
    [ "$got" = FF00FF ] || fail "slot 480 is $got on the screen: the stage did not load"
    got="$(pixel "$tmp/shot.png" $((219 + 30)) $((189 + 5)))"
    [ "$got" = 00FFFF ] || fail "pixel (30, 5) is $got on the screen: the grid is not on"
}

# Where a click gives each program's main window the keyboard and edits
# nothing: the editor's hint line, the reference's line of text, the bare
# window (placed at the screen's corner without a window manager).
declare -A focus_at=([editor]="$((213 + 100)) $((179 + 420))"
    [reference]="$((213 + 100)) $((179 + 200))" [bare]="100 100")

programs=(editor reference bare)
declare -A label=([editor]="editor" [reference]="reference window" [bare]="bare window"
    [bare_timer]="bare window + 10 ms timer")
declare -A start rss anon rss_open anon_open cpu run xcpu

echo "Start-up: $starts runs of each program, interleaved"
declare -A samples
for ((r = 0; r < starts; r++)); do
    for p in "${programs[@]}"; do
        launch "$p"
        samples[$p]+="$(wait_mapped "$(windows_of "$p")") "
        stop
        sleep 0.3
    done
done
for p in "${programs[@]}"; do
    start[$p]=$(tr ' ' '\n' <<<"${samples[$p]}" | grep . | sort -n | awk '{ v[NR] = $1 }
        END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    echo "  ${label[$p]}: ${samples[$p]}ms"
done

# wait_until MICROSECONDS_AFTER_START
wait_until() {
    local now
    now=$(micros "$EPOCHREALTIME")
    while [ $((now - t0)) -lt "$1" ]; do
        sleep 0.05
        now=$(micros "$EPOCHREALTIME")
    done
}

hz=$(getconf CLK_TCK)
# idle_cpu P: the CPU figures of the running program over 10 s.
idle_cpu() {
    local c0 c1 n0 n1 x0 x1
    c0=$(cpu_ticks "$pid") n0=$(run_ns "$pid") x0=$(cpu_ticks "$xserver")
    sleep 10
    c1=$(cpu_ticks "$pid") n1=$(run_ns "$pid") x1=$(cpu_ticks "$xserver")
    cpu[$1]=$(((c1 - c0) * 1000 / hz))
    run[$1]=$(awk -v a="$n0" -v b="$n1" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
    xcpu[$1]=$(((x1 - x0) * 1000 / hz))
}

echo "Memory before and after an Open, and idle CPU: one run of each program"
for p in "${programs[@]}"; do
    launch "$p"
    wait_mapped "$(windows_of "$p")" >/dev/null
    wait_until 3000000
    rss[$p]=$(rss_kib "$pid")
    anon[$p]=$(rss_kib "$pid" RssAnon)
    # shellcheck disable=SC2086
    open_through_dialog ${focus_at[$p]}
    [ "$p" = editor ] && check_full_stage
    sleep 2
    rss_open[$p]=$(rss_kib "$pid")
    anon_open[$p]=$(rss_kib "$pid" RssAnon)
    idle_cpu "$p"
    stop
done
launch bare_timer
wait_mapped 1 >/dev/null
wait_until 3000000
rss[bare_timer]=$(rss_kib "$pid")
anon[bare_timer]=$(rss_kib "$pid" RssAnon)
idle_cpu bare_timer
stop

echo
echo "Memory in MiB, RSS (anon). Idle CPU: utime + stime over 10 s (the threads' run time from"
echo "schedstat); the X server's utime + stime over the same 10 s. The editor idles with the full"
echo "stage and the grid on."
printf '%-26s %8s %19s %19s %26s %9s\n' "" "start" "at start" "after Open" "idle CPU" "X server"
for p in "${programs[@]}" bare_timer; do
    after="" shown_start="${start[$p]:-} ms"
    [ -n "${rss_open[$p]:-}" ] && after="$(mib "${rss_open[$p]}") ($(mib "${anon_open[$p]}"))"
    [ -z "${start[$p]:-}" ] && shown_start=""
    printf '%-26s %8s %19s %19s %9s ms (%7s ms) %6s ms\n' "${label[$p]}" "$shown_start" \
        "$(mib "${rss[$p]}") ($(mib "${anon[$p]}"))" "$after" "${cpu[$p]}" "${run[$p]}" \
        "${xcpu[$p]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo
for ref in reference bare; do
    echo "editor / ${label[$ref]}: start $(ratio "${start[editor]}" "${start[$ref]}") x;" \
        "at start RSS $(ratio "${rss[editor]}" "${rss[$ref]}") x, anon" \
        "$(ratio "${anon[editor]}" "${anon[$ref]}") x; after Open RSS" \
        "$(ratio "${rss_open[editor]}" "${rss_open[$ref]}") x, anon" \
        "$(ratio "${anon_open[editor]}" "${anon_open[$ref]}") x"
done
echo "targets against the reference window: start within 1.05 x, memory at start within 1.1 x"
echo "editor / bare window + 10 ms timer, idle CPU: $(ratio "${run[editor]}" "${run[bare_timer]}") x" \
    "by run time (target: at most 1 x, ideally close to 0)"

# Quiet: the process used at most one clock tick over a whole second, checked
# after the editor's pause before games start; gives up after 120 s.
wait_quiet() {
    local c0 c1
    sleep 0.5
    for _ in $(seq 120); do
        c0=$(cpu_ticks "$pid")
        sleep 1
        c1=$(cpu_ticks "$pid")
        [ $((c1 - c0)) -le 1 ] && return 0
    done
    fail "the editor did not come to rest in 120 s"
}

echo
echo "The difficulty window's memory: the examples opened one after the other"
examples=("$DOVRANE_ROOT"/data/examples/*.DAT)
declare -A rss_examples anon_examples
for run in without with; do
    launch editor
    wait_mapped 2 >/dev/null
    wait_until 3000000
    if [ $run = with ]; then
        # shellcheck disable=SC2086
        xdotool mousemove ${focus_at[editor]} click 1
        sleep 0.3
        xdotool key F6
        for _ in $(seq 100); do
            window_shown '難易度の分析' && break
            sleep 0.1
        done
        window_shown '難易度の分析' || fail "F6 showed no difficulty window"
    fi
    for example in "${examples[@]}"; do
        # shellcheck disable=SC2086
        open_through_dialog ${focus_at[editor]} "$example"
        wait_quiet
    done
    rss_examples[$run]=$(rss_kib "$pid")
    anon_examples[$run]=$(rss_kib "$pid" RssAnon)
    stop
    printf '  %-32s %s (%s) MiB\n' "editor, ${#examples[@]} examples, $run the window:" \
        "$(mib "${rss_examples[$run]}")" "$(mib "${anon_examples[$run]}")"
done
echo "  the window and its figures add $(mib $((rss_examples[with] - rss_examples[without]))) MiB" \
    "RSS ($(mib $((anon_examples[with] - anon_examples[without]))) MiB anon); target: at most 5 MB"
