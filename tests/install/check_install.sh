#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and checks that a desktop finds everything
# there: the program, its menu entry, its icons and its AppStream metadata, and that the names
# inside them lead to one another; and that the command-line tool and its manual page are there
# and the tool runs without a display.
# Usage: check_install.sh CMAKE BUILD_DIR BINDIR DATADIR (BINDIR, DATADIR relative to the prefix)
set -euo pipefail
cmake=$1 build=$2 bindir=$3 datadir=$4
id=io.github.dovrane.Dovrane

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
# An inherited DESTDIR would send the files elsewhere.
env -u DESTDIR "$cmake" --install "$build" --prefix "$prefix"

program=$prefix/$bindir/dovrane
desktop=$prefix/$datadir/applications/$id.desktop
svg=$prefix/$datadir/icons/hicolor/scalable/apps/$id.svg
png=$prefix/$datadir/icons/hicolor/48x48/apps/$id.png
metainfo=$prefix/$datadir/metainfo/$id.metainfo.xml
mime=$prefix/$datadir/mime/packages/$id.xml

[ -x "$program" ] ||
    fail "$bindir/dovrane was not installed: src/CMakeLists.txt must define the dovrane" \
        "target and install(TARGETS dovrane RUNTIME DESTINATION \${CMAKE_INSTALL_BINDIR})"
tool=$prefix/$bindir/dovrane-stage
manpage=$prefix/$datadir/man/man1/dovrane-stage.1.gz
[ -x "$tool" ] || fail "$bindir/dovrane-stage was not installed"
for f in "$desktop" "$svg" "$png" "$metainfo" "$mime" "$manpage"; do
    [ -f "$f" ] || fail "${f#"$prefix"/} was not installed"
done

# The menu entry starts the installed program and names the installed icons.
key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Exec)" = "dovrane %f" ] ||
    fail "Exec=$(key Exec), expected the installed program's name with the file to open"
[ "$(key Icon)" = "$id" ] || fail "Icon=$(key Icon) matches no installed icon"
file -b "$png" | grep -q '^PNG image data, 48 x 48,' ||
    fail "the 48x48 icon is $(file -b "$png")"
file -b "$svg" | grep -q 'SVG' || fail "the scalable icon is $(file -b "$svg")"

# Software centres go from the metadata to the menu entry and the program.
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
grep -q '<binary>dovrane</binary>' "$metainfo" || fail "the metainfo does not provide dovrane"

# The stage file type is defined, and the menu entry and the metadata both claim it.
type=application/x-dovrane-stage
grep -q "<mime-type type=\"$type\">" "$mime" || fail "the installed file type is not $type"
[ "$(key MimeType)" = "$type;" ] || fail "MimeType=$(key MimeType), expected $type;"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metainfo does not provide $type"

# The example stages to start from.
examples=$prefix/$datadir/dovrane/examples
[ "$(find "$examples" -name '*.DAT' 2>/dev/null | wc -l)" -ge 4 ] ||
    fail "the example stages were not installed in ${examples#"$prefix"/}"
# Their set file, and the schema it names, which resolves where they are installed.
[ -f "$examples/dovrane-set.json" ] || fail "the examples' dovrane-set.json was not installed"
schema=$(sed -n 's/^ *"\$schema": "\(.*\)",$/\1/p' "$examples/dovrane-set.json")
[ -f "$examples/$schema" ] || fail "the examples' \$schema ($schema) names no installed file"

# The installed tool runs where there is no display, and man reads its page without warnings.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tool" --version) ||
    fail "the installed dovrane-stage --version failed"
[[ $version == "dovrane-stage "* ]] || fail "dovrane-stage --version printed: $version"
warnings=$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man finds fault with dovrane-stage.1: $warnings"
MANWIDTH=80 man -l "$manpage" 2>/dev/null | grep -q '^NAME' || fail "dovrane-stage.1 shows no NAME"

echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
