#!/usr/bin/env bash
# Set-up for Debian 12: installs the missing Debian packages, builds, then starts the program
# ("run", the default) or runs every test ("test").
set -euo pipefail
mode=${1:-run}
cd "$(dirname "$0")/.."

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-translations-l10n
    qt6-qpa-plugins libgl-dev
    fontconfig libfontconfig-dev libfreetype-dev libquazip1-qt6-dev libglib2.0-dev
    libgtest-dev libbenchmark-dev
    python3 python3-fonttools fontforge-nox
    fonts-dejavu fonts-dejavu-core fonts-noto-core fonts-liberation2 fonts-urw-base35
    adwaita-icon-theme hicolor-icon-theme xdg-utils shared-mime-info
    xvfb xauth xclip
    unicode-data
    poppler-utils unzip
    libharfbuzz-dev
    fonts-noto-cjk fonts-inter-variable fonts-firacode fonts-linuxlibertine fonts-ebgaramond
    fonts-noto-color-emoji
    desktop-file-utils appstream groff man-db
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installiere fehlende Pakete: ${missing[*]}"
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${GLYPHMOOR_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"

case "$mode" in
    run) exec "$build/glyphmoor" ;;
    test) cd "$build" && exec ctest --output-on-failure -j"$(nproc)" ;;
    *) echo "Aufruf: $0 [run|test]" >&2; exit 2 ;;
esac
