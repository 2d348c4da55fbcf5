#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#                                (without the tests labelled long)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
options=(-DWARNINGS_AS_ERRORS=ON)
ctest_options=()
if [ "${1:-}" = "--sanitize" ]; then
    build=build-asan
    options+=(-DSANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
    # The multi-gigabyte transfer only repeats the normal build's run, many times slower.
    ctest_options+=(--label-exclude long)
fi

scripts/install-deps.sh
cmake -S . -B "$build" "${options[@]}"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${ctest_options[@]}"
