#!/usr/bin/env bash
# Installs what is missing, checks the layout (clang-format) and that no file includes a
# higher layer's header or SDL outside platform/, builds, and runs every test: the normal
# build (g++), then the sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer,
# with the fuzz targets run over their corpora), then the threaded tests of the device, the
# images, the sound tables, the engine's tables and the in-game host's loaders under
# ThreadSanitizer (clang, those test programs only), the blurred background's worker, and the
# pixel arrays' memory with its thread that makes blocks ready.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# CMAKE_BUILD_PARALLEL_LEVEL, when set, bounds the tests run at once as it bounds the build.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# Compiler cache entries stay valid across clones in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

scripts/check-format.sh
scripts/check-layers.sh

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j "$jobs"

CC=clang CXX=clang++ scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" -DBW_SANITIZE=ON -DBW_FUZZ=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-tsan -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBW_TSAN=ON -DBW_BENCH=OFF >/dev/null
cmake --build build-tsan --target platform_tests platform_d3d9_tests graphics_tests sound_tests engine_tests game_effects_tests \
    game_shell_tests -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/platform_tests --gtest_filter='LargeBlocksTest.*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/platform_d3d9_tests \
    --gtest_filter='D3D9Threads.*:D3D9Texturing.PixelsDoNotDependOnTheNumberOfThreads'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/graphics_tests \
    --gtest_filter='ImageTest.LoaderThreadsMakeAndFillImagesWhileTheMainThreadDraws:ImageFontTest.LoaderThread*:ImagePrefetch.*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/sound_tests --gtest_filter='*LoaderThreads*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/engine_tests --gtest_filter='*LoaderThread*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/game_effects_tests --gtest_filter='BlurredBackgrounds.*'
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/game_shell_tests --gtest_filter='SceneMenuTest.*'
