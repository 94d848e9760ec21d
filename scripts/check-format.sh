#!/usr/bin/env bash
# Fails, naming the files, when a C or C++ file is not laid out as the root .clang-format says;
# `clang-format -i FILE` mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z --cached --others --exclude-standard -- '*.h' '*.hpp' '*.c' '*.cpp' |
    xargs -0 clang-format --dry-run --Werror
