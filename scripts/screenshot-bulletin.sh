#!/usr/bin/env bash
# Makes docs/bulletin-window.png: the message window with a sample notice, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
env -u DISPLAY BULLETIN_SCREENSHOT=docs/bulletin-window.png scripts/demo-bulletin.sh "${1:-info_praxis}"
