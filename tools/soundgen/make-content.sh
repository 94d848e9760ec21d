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
sox -R "$work/chime.wav" -C 3 "$sounds/chime.ogg"
sox -R "$work/page.wav" -e mu-law -b 8 "$sounds/page.au"
sox -R "$work/theme.wav" -C 2 "$music/theme.ogg"
sox -R "$work/title.wav" -C 2 "$music/title.ogg"
cp "$work/tune.mod" "$music/"
# The game's sets: effects as they are, music as Ogg Vorbis.
if [ -d "$work/game-sounds" ]; then
    cp "$work"/game-sounds/*.wav "$sounds/"
fi
if [ -d "$work/game-music" ]; then
    for f in "$work"/game-music/*.wav; do
        sox -R "$f" -C 2 "$music/$(basename "${f%.wav}").ogg"
    done
fi
