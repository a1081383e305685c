#!/usr/bin/env bash
# The editor's paste of a large clipboard that another program holds, under
# an X server of its own (Xvfb) with xclip holding SIZE_MB megabytes of text
# (default 50): how long until the paste is refused, and the longest time
# the editor's event loop went without turning meanwhile, against the same
# for Qt's own read of that clipboard on the window's thread.
#   bench/clipboard.sh [SIZE_MB] [BUILD_DIR]
# Builds bench_clipboard in BUILD_DIR (default build/bench, a Release build).
# Prints figures; asserts no time.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# shellcheck source=scripts/setup.sh
. "$DOVRANE_ROOT/scripts/setup.sh"
size_mb=${1:-50}
build=${2:-$DOVRANE_ROOT/build/bench}

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}"
dovrane_configure "$build" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_BENCH=ON -DDOVRANE_TESTS=OFF
cmake --build "$build" --target bench_clipboard

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Text of lines of 76 characters, as base64 writes it: no stage records.
head -c $((size_mb * 1024 * 1024 * 3 / 4)) /dev/urandom | base64 -w 76 >"$work/clip.txt"
echo "clipboard: $(stat -c %s "$work/clip.txt") bytes of text, held by xclip"

cat >"$work/run.sh" <<'INNER'
set -euo pipefail
xclip -selection clipboard -i "$1" &
holder=$!
# xclip holds the clipboard once it has read the file.
for _ in $(seq 100); do
    xclip -selection clipboard -o -t TARGETS >/dev/null 2>&1 && break
    sleep 0.1
done
XDG_STATE_HOME=$2/state XDG_CONFIG_HOME=$2/config "$3"
kill $holder 2>/dev/null || true
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$work/clip.txt" "$work" \
    "$build/bench/ui/bench_clipboard"
