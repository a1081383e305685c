# Shared by run.sh and test.sh: installs the Debian packages that are missing
# and configures a build folder once. Source it; it defines functions only.

# What building and running the editor needs.
DOVRANE_RUN_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
    libxcb1-dev fonts-ipafont-gothic fonts-dejavu-core qt6-translations-l10n)
# What the tests and benchmarks need on top of that (man-db and groff-base read the manual
# page of dovrane-stage in the install test; xclip fills the clipboard for bench/clipboard.sh).
DOVRANE_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick
    desktop-file-utils appstream dpkg-dev file valgrind shared-mime-info man-db groff-base xclip)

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

# dovrane_configure DIR [cmake options...]: configures DIR unless it already is.
dovrane_configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$DOVRANE_ROOT" -B "$dir" -G Ninja "$@"
    fi
}
