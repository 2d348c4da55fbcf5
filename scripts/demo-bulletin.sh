#!/usr/bin/env bash
# Shows bulletin's message window against a local FTP server that holds the
# sample message file messageclient/demo/mirn_messages.txt.
#   scripts/demo-bulletin.sh [type]    type: standard (default), info, info_praxis, quarnelo
# On a desktop the window appears there; a click ends it about 30 s later, a
# second click at once. Without a display it runs under Xvfb and saves a
# screenshot to $BULLETIN_SCREENSHOT (default build/bulletin-window.png).
# Uses bulletin_e2e: the program with the local server's settings (port 2121).
set -euo pipefail
cd "$(dirname "$0")/.."

type=${1:-standard}
build=${BUILD_DIR:-build}
screenshot=${BULLETIN_SCREENSHOT:-$build/bulletin-window.png}

cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target bulletin_e2e -j "$(nproc)" >/dev/null

source tests/support/message-server.sh
source tests/support/xvfb.sh
work=$(mktemp -d)
bulletin=""
cleanup() {
    [ -z "$bulletin" ] || kill "$bulletin" 2>/dev/null || true
    stop_message_server
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/install/messages"
start_message_server "$work" messageclient/demo/mirn_messages.txt

headless=false
if [ -z "${DISPLAY:-}" ]; then
    headless=true
    start_xvfb "$work"
fi

users=$'7601000000000\tZ123456\tMuster\tAnna\tPostfach 12\tBahnhofstrasse 1\t3011\tBern'
"$build/messageclient/bulletin_e2e" "$type" 127.0.0.1 "$work/install/" 2.04 \
    "Ihre Software ist auf dem neuesten Stand." "$users" "" &
bulletin=$!

if $headless; then
    window=$(timeout 20 xdotool search --sync --name '^ MIRN Nachrichten$' | head -n1)
    sleep 0.5 # let the first paint reach the screen
    mkdir -p "$(dirname "$screenshot")"
    import -display "$DISPLAY" -window "$window" "$screenshot"
    echo "Screenshot: $screenshot"
    kill "$bulletin"
fi
wait "$bulletin" || true
