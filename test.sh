#!/usr/bin/env bash
# Builds Dovrane as ./run.sh does, then runs every test under AddressSanitizer
# and UndefinedBehaviorSanitizer. Warnings are errors in both builds (a plain
# configure leaves them warnings).
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$DOVRANE_ROOT/scripts/setup.sh"

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}"

jobs=$(nproc)
run_suite() {
    local dir=$1
    shift
    dovrane_configure "$dir" "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== Release build, as ./run.sh makes it"
dovrane_configure "$DOVRANE_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_TESTS=OFF \
    -DDOVRANE_WERROR=ON -DDOVRANE_UNITY=ON
cmake --build "$DOVRANE_ROOT/build/release" -j "$jobs"

# Every test runs once, under AddressSanitizer and UndefinedBehaviorSanitizer. A second build
# to run them again without the sanitizers took this script from ten minutes on two cores to
# twenty. The benchmarks are not tests: CI builds them (scripts/bench-build.sh), not this script.
# The build keeps only line tables as debug information (-g1): enough for the sanitizers' and
# a crash's stack traces, and a fifth less to compile and link.
echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$DOVRANE_ROOT/tests/lsan.supp:print_suppressions=0}
run_suite "$DOVRANE_ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DDOVRANE_SANITIZE=ON -DDOVRANE_WERROR=ON -DDOVRANE_BENCH=OFF -DDOVRANE_UNITY=ON
