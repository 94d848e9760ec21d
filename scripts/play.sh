#!/usr/bin/env bash
# Installs what is missing, builds the game and its pack, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/game/brindlewick "$@"
