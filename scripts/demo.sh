#!/usr/bin/env bash
# Installs what is missing, builds, and runs both programs against local stand-ins.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j "$(nproc)"
