# Sourced by the scripts that run cardcheck_e2e against its stand-ins: the
# card service stand-in on 127.0.0.1:5017 behind tinyproxy on 127.0.0.1:5016,
# the addresses cardcheck_e2e is built with.
#   start_card_standins DIR  answers from DIR/<number>.xml, logs to DIR/service.log
#                            and DIR/tinyproxy.log; returns once both listen
#   stop_card_standins       ends both (also safe when they did not start)

card_standins_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
card_standin_pids=()

start_card_standins() {
    local dir=$1
    /usr/bin/python3 "$card_standins_dir/card_service.py" --port 5017 --replies "$dir" >"$dir/service.log" 2>&1 &
    card_standin_pids+=($!)
    printf 'Port 5016\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nLogLevel Info\nPidFile "%s"\n' \
        "$dir/tinyproxy.pid" >"$dir/tinyproxy.conf"
    tinyproxy -d -c "$dir/tinyproxy.conf" >"$dir/tinyproxy.log" 2>&1 &
    card_standin_pids+=($!)
    for _ in $(seq 100); do
        grep -q '^ready' "$dir/service.log" && grep -q 'Accepting connections' "$dir/tinyproxy.log" && return 0
        sleep 0.1
    done
    grep -q 'Accepting connections' "$dir/tinyproxy.log" || { echo "tinyproxy did not start:" >&2; cat "$dir/tinyproxy.log" >&2; }
    grep -q '^ready' "$dir/service.log" || { echo "card service did not start:" >&2; cat "$dir/service.log" >&2; }
    return 1
}

stop_card_standins() {
    local pid
    for pid in "${card_standin_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${card_standin_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    card_standin_pids=()
}
