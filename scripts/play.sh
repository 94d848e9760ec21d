#!/usr/bin/env bash
# Installs what is missing, builds the game and its pack, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Until the program exists, show what the pack holds.
exec build/tools/pak list build/game/main.pak
