#!/usr/bin/env bash
# Builds the Debian package of a built tree into a temporary folder and checks its name, its
# dependencies and that it holds the program, the command-line tool, its manual page and the
# desktop files.
# Usage: check_package.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1 build=$2 version=$3
id=io.github.dovrane.Dovrane

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    fail "cpack failed"
}

deb=$out/dovrane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack wrote: $(ls "$out")"
dpkg-deb -I "$deb"

# Package names in Depends, without versions or alternatives' separators.
depends=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n' | sed 's/^ *//; s/[ (].*//')
for pkg in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins \
    fonts-ipafont-gothic qt6-translations-l10n; do
    grep -qx "$pkg" <<<"$depends" || fail "Depends does not name $pkg"
done

contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for path in ./usr/bin/dovrane ./usr/bin/dovrane-stage ./usr/share/man/man1/dovrane-stage.1.gz \
    ./usr/share/applications/$id.desktop \
    ./usr/share/icons/hicolor/scalable/apps/$id.svg \
    ./usr/share/icons/hicolor/48x48/apps/$id.png ./usr/share/metainfo/$id.metainfo.xml; do
    grep -qxF "$path" <<<"$contents" || fail "the package does not hold $path"
done
dpkg-deb -c "$deb"
