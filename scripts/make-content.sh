#!/usr/bin/env bash
# Remakes every generated file of the sample content in content/data with the project's own
# tools: the pictures (imagegen), the image fonts (fontgen, from the font deps.sh installs) and
# the sounds and music (soundgen, encoded by sox). Run from anywhere:
#   scripts/make-content.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
scripts/deps.sh
scripts/build.sh "$build" >/dev/null
cmake --build "$build" --target imagegen fontgen soundgen >/dev/null
"$build/tools/imagegen" content/data
"$build/tools/fontgen" content/data/fonts
tools/soundgen/make-content.sh "$build"
