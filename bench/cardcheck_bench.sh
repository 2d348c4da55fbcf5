#!/usr/bin/env bash
# Times a whole card lookup (start of cardcheck_e2e to its exit, through
# tinyproxy to the card service stand-in) beside its floor: a minimal Qt 5
# widgets program that shows one message box and quits, plus the same query
# with curl through the same proxy. Goal: lookup <= 1.2 x (box + curl). The
# tight floor counts only curl's transfer, not its start-up.
#   bench/cardcheck_bench.sh [runs]     (default 30; uses ports 5016 and 5017)
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-30}
build=${BUILD_DIR:-build}
number=80756012345678901234
url="http://127.0.0.1:5017/covercard/servlet/ch.ofac.ca.covercard.CaValidationHorizontale?type=XML&langue=1&carte=$number&ReturnType=STPLUS"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target cardcheck_e2e -j "$(nproc)" >/dev/null
cmake -S bench/floor -B "$build/bench-floor" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/bench-floor" -j "$(nproc)" >/dev/null

source tests/support/card-standins.sh
work=$(mktemp -d)
cleanup() {
    stop_card_standins
    rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/$number.xml" <<'XML'
<covercard statut="0"><ofac-id>7300</ofac-id><agency nom="Muster Kasse"></agency>
<client assure-id="1" sex="1" cardholderIdentifier="7561234567897"><last-name>MUSTER</last-name>
<first-name>ANNA</first-name><birth-date>1970-01-31</birth-date><street>Weg 1</street>
<zip>3011</zip><city>Bern</city><country>CH</country></client></covercard>
XML
start_card_standins "$work" || exit 1

if [ -z "${DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}

# elapsed_us <command...>: wall time of one run in microseconds.
elapsed_us() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

# The three are measured in turns, so that the load of the machine falls on
# each alike; one warm-up run each first.
lookup_cmd=("$build/cardcheck/cardcheck_e2e" "$number")
box_cmd=("$build/bench-floor/messagebox_floor")
query_cmd=(curl -sf -x 127.0.0.1:5016 "$url")
elapsed_us "${lookup_cmd[@]}" >/dev/null
elapsed_us "${box_cmd[@]}" >/dev/null
elapsed_us "${query_cmd[@]}" >/dev/null
# transfer_us: curl's own time of the query (connect to answer), without its start-up.
transfer_us() {
    "${query_cmd[@]}" -o /dev/null -w '%{time_total}' | awk '{ printf "%d", $1 * 1000000 }'
}
lookup=0 box=0 query=0 transfer=0
for _ in $(seq "$runs"); do
    lookup=$((lookup + $(elapsed_us "${lookup_cmd[@]}")))
    box=$((box + $(elapsed_us "${box_cmd[@]}")))
    query=$((query + $(elapsed_us "${query_cmd[@]}")))
    transfer=$((transfer + $(transfer_us)))
done
lookup=$((lookup / runs)) box=$((box / runs)) query=$((query / runs)) transfer=$((transfer / runs))
floor=$((box + query))
tight=$((box + transfer))

"${lookup_cmd[@]}" 2>/dev/null | grep -q '^Ofac ID' || { echo "the lookup printed no record" >&2; exit 1; }

us() { printf '%d.%03d ms' $(($1 / 1000)) $(($1 % 1000)); }
echo "runs each (mean):     $runs (platform ${QT_QPA_PLATFORM:-default})"
echo "cardcheck lookup:     $(us "$lookup")"
echo "message box program:  $(us "$box")"
echo "curl through proxy:   $(us "$query")"
echo "  of which transfer:  $(us "$transfer")"
echo "floor (box + curl):   $(us "$floor")"
echo "tight floor (box + transfer): $(us "$tight")"
awk -v l="$lookup" -v f="$floor" -v t="$tight" 'BEGIN {
    printf "lookup / floor:       %.2f (goal <= 1.20)\n", l / f
    printf "lookup / tight floor: %.2f\n", l / t
}'
