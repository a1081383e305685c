# Shared by run.sh and test.sh: installs the Debian packages that are missing
# and configures a build folder once. Source it; it defines functions only.

# What building and running the editor needs (qt6-l10n-tools and qt6-tools-dev build the
# English translation that the editor carries).
DOVRANE_RUN_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
    libxcb1-dev fonts-ipafont-gothic fonts-dejavu-core qt6-translations-l10n qt6-l10n-tools
    qt6-tools-dev)
# What the tests and benchmarks need on top of that (man-db and groff-base read the manual
# page of dovrane-stage in the install test; xclip fills the clipboard for bench/clipboard.sh;
# python3 runs the check that no two units of src/ need each other; python3-jsonschema checks
# the set file's schema).
DOVRANE_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick
    desktop-file-utils appstream dpkg-dev file valgrind shared-mime-info man-db groff-base xclip
    python3 python3-jsonschema)

dovrane_install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# dovrane_configure DIR [cmake options...]: configures DIR unless it already is
# with these options: a -DNAME=VALUE that its cache holds otherwise (a folder
# configured by hand without warnings as errors, say) configures it again.
dovrane_configure() {
    local dir=$1
    shift
    local cache=$dir/CMakeCache.txt option name value
    if [ -f "$cache" ]; then
        for option in "$@"; do
            [[ $option == -D*=* ]] || continue
            name=${option#-D}
            value=${name#*=}
            name=${name%%=*}
            name=${name%%:*}
            if ! grep -qxF -e "$name:BOOL=$value" -e "$name:STRING=$value" \
                -e "$name:UNINITIALIZED=$value" "$cache"; then
                cmake -S "$DOVRANE_ROOT" -B "$dir" "$@"
                return
            fi
        done
        return 0
    fi
    cmake -S "$DOVRANE_ROOT" -B "$dir" -G Ninja "$@"
}
