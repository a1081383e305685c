#!/usr/bin/env bash
# Runs the code that works on threads of its own under ThreadSanitizer, in
# build/tsan: the game tests (players, simulation, the difficulty window's
# batches, cache and stop flag; no Qt), then the window tests of the difficulty
# window, of the recovery writer and of the clipboard reader (under xvfb-run).
# CI runs it after ./test.sh.
#
# Debian's Qt is not built for ThreadSanitizer, which sees the memory Qt's code
# touches through the C library but not the locks that order it, and reports
# some of Qt's own work as races. The window tests therefore run with
# tests/tsan.supp, which drops those reports that a Qt function name marks,
# and every other report is sorted by the code that made the access it is
# about: a Qt library's are counted, anything else fails the run and is shown.
# A race of our own on a Qt pool thread (tests/tsan/tsan_canary.cpp) must come
# through both.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$DOVRANE_ROOT/scripts/setup.sh"

# ThreadSanitizer's runtime (libtsan2) comes with g++.
dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}"

build=$DOVRANE_ROOT/build/tsan
logs=$build/tsan-logs
dovrane_configure "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVRANE_TSAN=ON -DDOVRANE_WERROR=ON
cmake --build "$build" -j "$(nproc)" --target test_game test_analysis test_recovery \
    test_clipboard_x11 tsan_canary
mkdir -p "$logs"

# own_reports NAME: prints the reports in NAME's logs (build/tsan/tsan-logs)
# whose access (the first stack of a report) our code made, that is, whose
# first frame below ThreadSanitizer's own lies outside Qt's libraries, and
# fails if there is one. Counts the others by library.
own_reports() {
    local files=("$logs/$1".*)
    [ -e "${files[0]}" ] || return 0
    awk '
        /^WARNING: ThreadSanitizer:/ { report = 1; text = ""; lib = ""; seen = 0 }
        report { text = text $0 "\n" }
        report && !seen && /^$/ { seen = 1 }
        report && !seen && match($0, /\([^ ()]+\+0x[0-9a-f]+\)$/) {
            module = substr($0, RSTART + 1, RLENGTH - 2)
            sub(/\+0x[0-9a-f]+$/, "", module)
            if (module !~ /^libtsan\.so/) { lib = module; seen = 1 }
        }
        report && /^SUMMARY: ThreadSanitizer:/ {
            report = 0
            if (lib ~ /^libQt6[A-Za-z]*\.so/) qt[lib]++
            else { printf "%s", text; ours++ }
        }
        END {
            for (l in qt) { counts = counts sep qt[l] " by " l; sep = ", " }
            if (counts != "") print "Reports on accesses that Qt made (not ours): " counts
            exit (ours > 0)
        }
    ' "${files[@]}"
}

failed=0

echo "== Game tests under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$build/tests/game/test_game" --gtest_brief=1 ||
    failed=1

# Reports go to the logs, to be sorted; the tests' own results decide their
# exit status.
window_options="halt_on_error=0:exitcode=0:second_deadlock_stack=1:suppressions='$DOVRANE_ROOT/tests/tsan.supp'"
for test in test_analysis test_recovery test_clipboard_x11; do
    echo "== $test under ThreadSanitizer"
    rm -f "$logs/$test".*
    TSAN_OPTIONS="$window_options:log_path='$logs/$test'" \
        ctest --test-dir "$build" -R "^$test\$" --output-on-failure || failed=1
    if ! own_reports "$test"; then
        echo "FAILED: $test: ThreadSanitizer reports in our code, above" >&2
        failed=1
    fi
done

echo "== A race in our code on a Qt pool thread is reported"
rm -f "$logs"/tsan_canary.*
TSAN_OPTIONS="$window_options:log_path='$logs/tsan_canary'" "$build/tests/tsan/tsan_canary"
if own_reports tsan_canary > /dev/null; then
    echo "FAILED: the race in tests/tsan/tsan_canary.cpp went unreported: the suppressions or" \
        "the sorting above hide races in our own code" >&2
    failed=1
else
    echo "Reported."
fi

exit "$failed"
