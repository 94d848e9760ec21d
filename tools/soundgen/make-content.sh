#!/usr/bin/env bash
# Remakes the sample game's sounds and music: build/tools/soundgen synthesises them, sox
# encodes the Ogg Vorbis and Sun audio ones. Run from the project root after a build:
#   tools/soundgen/make-content.sh [BUILD_FOLDER]
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/soundgen" "$work"

sounds=content/data/sounds
music=content/data/music
mkdir -p "$sounds" "$music"
cp "$work/click.wav" "$work/whoosh.wav" "$sounds/"
# The start-up road's effects: the logo's ball and the buttons.
cp "$work/bounce.wav" "$work/land.wav" "$work/Button.wav" "$work/Highlight.wav" "$sounds/"
# Ogg and Sun audio effects are decoded once and cached as WAV by the game.
sox "$work/chime.wav" -C 3 "$sounds/chime.ogg"
sox "$work/page.wav" -e mu-law -b 8 "$sounds/page.au"
sox "$work/theme.wav" -C 2 "$music/theme.ogg"
sox "$work/title.wav" -C 2 "$music/title.ogg"
cp "$work/tune.mod" "$music/"
