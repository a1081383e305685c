#!/usr/bin/env bash
# Builds a Release build of Dovrane (installing what it needs) and starts it.
set -euo pipefail
DOVRANE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$DOVRANE_ROOT/scripts/setup.sh"

dovrane_install_packages "${DOVRANE_RUN_PACKAGES[@]}"
dovrane_configure "$DOVRANE_ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DDOVRANE_TESTS=OFF
cmake --build "$DOVRANE_ROOT/build/release"
exec "$DOVRANE_ROOT/build/release/src/dovrane" "$@"
