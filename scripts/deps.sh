#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need, only those missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache clang libclang-rt-14-dev clang-format
    libsdl2-dev libx11-dev libpng-dev libjpeg-dev zlib1g-dev
    libvorbisidec-dev libxmp-dev libmpg123-dev
    libfreetype-dev libfontconfig-dev fonts-liberation2
    # the free font the sample content's image fonts and captions are rendered from (tools/fontgen, imagegen)
    fonts-comfortaa
    libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
    xvfb xdg-utils sox
    # real-world images and independent decoders the image loader tests compare against
    netpbm libjpeg-turbo-progs libsdl2-image-tests
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
        exit 1
    fi
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
