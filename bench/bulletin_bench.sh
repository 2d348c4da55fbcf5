#!/usr/bin/env bash
# Start-up time of bulletin: from start to its message window being shown,
# against a local FTP server, beside the floor: a minimal Qt program that
# shows one label and quits, plus curl fetching the same message file.
# Runs under its own Xvfb so that the figures do not depend on a desktop.
#   bench/bulletin_bench.sh [runs]    (default 20; medians are reported)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20}
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target bulletin_e2e -j "$(nproc)" >/dev/null
cmake -S bench/floor -B "$build/bench-floor" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/bench-floor" -j "$(nproc)" >/dev/null
bulletin="$build/messageclient/bulletin_e2e"
floor="$build/bench-floor/labelfloor"

source tests/support/message-server.sh
source tests/support/xvfb.sh
work=$(mktemp -d)
cleanup() {
    stop_message_server
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/install/messages"
start_message_server "$work" messageclient/demo/mirn_messages.txt
start_xvfb "$work"

now() { date +%s%N; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/bulletin.ms"; : >"$work/floor.ms"; : >"$work/curl.ms"
for _ in $(seq "$runs"); do
    # bulletin writes a line on its (normally silent) window category when it shows the window.
    start=$(now)
    coproc BULLETIN { QT_LOGGING_RULES="bulletin.window.debug=true" exec "$bulletin" standard 127.0.0.1 \
        "$work/install/" 2.04 "" "" "" 2>&1; }
    bulletin_pid=$BULLETIN_PID
    while read -r line <&"${BULLETIN[0]}"; do
        [[ $line == *"message window shown"* ]] && break
    done
    ms "$start" "$(now)" >>"$work/bulletin.ms"
    kill "$bulletin_pid"; wait "$bulletin_pid" 2>/dev/null || true

    start=$(now)
    "$floor" | { read -r _; ms "$start" "$(now)" >>"$work/floor.ms"; cat >/dev/null; }
    start=$(now)
    curl -s -o /dev/null ftp://tester:secret@127.0.0.1:2121/mirn_messages.txt
    ms "$start" "$(now)" >>"$work/curl.ms"
done

b=$(median <"$work/bulletin.ms"); f=$(median <"$work/floor.ms"); c=$(median <"$work/curl.ms")
printf 'runs: %d (medians)\n' "$runs"
printf 'bulletin, start to window shown: %s ms\n' "$b"
printf 'floor: Qt label, start to shown: %s ms\n' "$f"
printf 'floor: curl fetching the file:   %s ms\n' "$c"
awk -v b="$b" -v f="$f" -v c="$c" 'BEGIN { printf "bulletin / (label + curl):      %.2f (goal: at most 1.30)\n", b / (f + c) }'
