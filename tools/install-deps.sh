#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the suite needs.
# Idempotent: when everything is already there it prints nothing and changes nothing.
set -euo pipefail

packages=(
    # build
    build-essential cmake ninja-build pkg-config git
    # Qt 6 for the programs with windows
    qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
    # OpenGL through GLVND and Mesa (llvmpipe), GLU, headless EGL
    libgl-dev libopengl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
    # platform layers
    libsdl2-dev liblhasa-dev libgd-dev libcups2-dev libxlsxwriter-dev libjpeg-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
    # reading the windows' icons back from the X server
    libxcb1-dev
    # a window manager on the test display, for the window tests of placement and focus, and
    # xprop and xwininfo to read its windows back
    openbox x11-utils
    # picks the tests of a sanitizer run that failed only by the leak tracer crashing
    python3
    # the sources' layout (tools/format.py and the test `layout`)
    clang-format
    # a decimal-comma locale (de_DE.UTF-8) for the tests of locale-free numbers
    locales-all
    # independent readers used by the export tests
    assimp-utils view3dscene ffmpeg giflib-tools netpbm jlha-utils
    # pdftoppm reads the print tests' PDF pages back into pixels
    poppler-utils
    # a printing system of the tests' own (a scheduler, the generic PostScript driver, its filters),
    # so that printing is tested end to end without the machine's printers
    cups cups-client cups-filters
    # runs the VRML prototype scripts in the export tests
    nodejs
    # sets and reads back the access lists of the saved-file tests
    acl
    # Japanese texts in the user interface; desktop entries and file types
    fonts-ipafont-gothic desktop-file-utils shared-mime-info
    # Qt's own texts (standard buttons, file, print and colour dialogs) in Japanese
    qt6-translations-l10n
    # opens a walk-through's linked files with the desktop's application
    xdg-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
