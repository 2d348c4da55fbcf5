#!/usr/bin/env bash
# Installs what is missing, builds, and runs both programs against local stand-ins:
#   bulletin  against a local FTP server holding a sample message file;
#   cardcheck through tinyproxy to a local stand-in of the card validation service.
# On a desktop the windows appear there; without a display both run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j "$(nproc)"

echo "== bulletin: click the message window once to end it after 30 s, twice to end it at once"
scripts/demo-bulletin.sh
echo "== cardcheck"
scripts/demo-cardcheck.sh
