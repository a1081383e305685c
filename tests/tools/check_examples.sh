#!/usr/bin/env bash
# The example stages are what make_examples writes with the editor's writer,
# byte for byte, and dovrane-stage check finds nothing in them.
# Usage: check_examples.sh MAKE_EXAMPLES DOVRANE_STAGE EXAMPLES_DIR
set -euo pipefail
make_examples=$1 tool=$2 examples=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$make_examples" "$fresh"
written=$(cd "$fresh" && ls)
kept=$(cd "$examples" && ls -- *.DAT)
[ "$written" = "$kept" ] || fail "make_examples writes [$written], data/examples holds [$kept]"
count=0
for f in "$fresh"/*.DAT; do
    cmp -s "$f" "$examples/${f##*/}" ||
        fail "data/examples/${f##*/} is not what make_examples writes: run it again"
    count=$((count + 1))
done
[ "$count" -ge 4 ] || fail "only $count example stages"

status=0
report=$(env -u DISPLAY -u QT_QPA_PLATFORM "$tool" check "$examples"/*.DAT 2>&1) || status=$?
[ "$status" -eq 0 ] && [ -z "$report" ] || fail "check reports (status $status): $report"
echo "examples: $count stages, as written, and clean"
