#!/usr/bin/env bash
# Builds every benchmark, warnings as errors, in build/bench (the Release
# build the README's benchmark commands use), so that they keep building:
# they are not tests, run nothing here, and are kept out of ./test.sh, which
# takes most of its ten minutes. CI runs it after ./test.sh.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$DOVRANE_ROOT/scripts/setup.sh"

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}" "${DOVRANE_TEST_PACKAGES[@]}"
dovrane_configure "$DOVRANE_ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_BENCH=ON \
    -DDOVRANE_TESTS=OFF -DDOVRANE_WERROR=ON
cmake --build "$DOVRANE_ROOT/build/bench" -j "$(nproc)"
