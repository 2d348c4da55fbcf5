# Sourced by the scripts that need a display of their own.
#   start_xvfb DIR   starts Xvfb on a free display, exports DISPLAY, QT_QPA_PLATFORM=xcb
#                    and a private XDG_RUNTIME_DIR under DIR
#   stop_xvfb        ends it (also safe when it did not start)

xvfb_pid=""

start_xvfb() {
    local dir=$1
    exec {xvfb_fd}>"$dir/display"
    Xvfb -displayfd "$xvfb_fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    exec {xvfb_fd}>&-
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
    mkdir -p -m 700 "$dir/runtime"
    export DISPLAY=":$(head -n1 "$dir/display")" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$dir/runtime"
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}
