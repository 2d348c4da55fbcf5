# Sourced by the scripts that run bulletin_e2e against a local FTP server on
# 127.0.0.1:2121 (the address and login bulletin_e2e is built with).
#   start_message_server DIR FILE   serves FILE from DIR/server, logs to DIR/server.log;
#                                   returns once the server listens
#   stop_message_server             ends it (also safe when it did not start)

message_server_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
message_server_pid=""

start_message_server() {
    local dir=$1 file=$2
    mkdir -p "$dir/server"
    cp "$file" "$dir/server/"
    # The test server ends when its standard input closes: hold it open on a fifo.
    mkfifo "$dir/server-input"
    exec {message_server_fd}<>"$dir/server-input"
    /usr/bin/python3 "$message_server_dir/ftpserver.py" --home "$dir/server" --user tester --password secret \
        --port 2121 <&"$message_server_fd" >"$dir/server.log" 2>&1 &
    message_server_pid=$!
    for _ in $(seq 100); do grep -q '^PORT ' "$dir/server.log" && return 0; sleep 0.1; done
    echo "FTP server did not start:" >&2
    cat "$dir/server.log" >&2
    return 1
}

stop_message_server() {
    [ -n "$message_server_pid" ] || return 0
    kill "$message_server_pid" 2>/dev/null || true
    wait "$message_server_pid" 2>/dev/null || true
    message_server_pid=""
}
