#!/usr/bin/env bash
# Renders one error box of cardcheck to docs/cardcheck-error-box.png on the
# offscreen platform (no display needed).
#   scripts/screenshot-cardcheck-box.sh [build directory, default build]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target cardcheck_errorboxshot
mkdir -p docs
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 XDG_RUNTIME_DIR=$runtime \
    "$build/cardcheck/tools/cardcheck_errorboxshot" docs/cardcheck-error-box.png
echo "docs/cardcheck-error-box.png"
