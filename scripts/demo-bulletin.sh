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

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/server" "$work/install/messages"
cp messageclient/demo/mirn_messages.txt "$work/server/"

# The test server ends when its standard input closes: hold it open on a fifo.
mkfifo "$work/server-input"
exec 3<>"$work/server-input"
/usr/bin/python3 tests/support/ftpserver.py --home "$work/server" --user tester --password secret \
    --port 2121 <&3 >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^PORT ' "$work/server.log" && break; sleep 0.1; done
grep -q '^PORT ' "$work/server.log" || { echo "FTP server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }

headless=false
if [ -z "${DISPLAY:-}" ]; then
    headless=true
    exec 4>"$work/display"
    Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"
    export QT_QPA_PLATFORM=xcb
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR="$work/runtime"
fi

users=$'7601000000000\tZ123456\tMuster\tAnna\tPostfach 12\tBahnhofstrasse 1\t3011\tBern'
"$build/messageclient/bulletin_e2e" "$type" 127.0.0.1 "$work/install/" 2.04 \
    "Ihre Software ist auf dem neuesten Stand." "$users" "" &
bulletin=$!
pids+=($bulletin)

if $headless; then
    window=$(timeout 20 xdotool search --sync --name '^ MIRN Nachrichten$' | head -n1)
    sleep 0.5 # let the first paint reach the screen
    mkdir -p "$(dirname "$screenshot")"
    import -display "$DISPLAY" -window "$window" "$screenshot"
    echo "Screenshot: $screenshot"
    kill "$bulletin"
fi
wait "$bulletin" || true
