#!/usr/bin/env bash
# Download benchmark of the transfer job against vsftpd on loopback.
#   (a) one 1 GiB file:         the job against curl;
#       goals: at least 0.9x curl's throughput, peak memory under 64 MiB.
#   (b) 2,000 files of 4 KiB:   the job against lftp mirror (20 folders of 100);
#       goal: at most 1.5x lftp's time.
# Every download is checked against the served files.
# Each download runs ROUNDS times (default 3); the best time and the largest peak count.
# Usage: [ROUNDS=n] bench/transfer_bench.sh [BUILD_DIR]   (default: build; the driver is built there)
# Exit status: 0 when every goal is met and every copy is right, else 1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build_dir=${1:-$here/../build}
rounds=${ROUNDS:-3}

install_missing() {
    local missing=()
    command -v vsftpd >/dev/null || missing+=(vsftpd)
    command -v lftp >/dev/null || missing+=(lftp)
    command -v curl >/dev/null || missing+=(curl)
    [ -x /usr/bin/time ] || missing+=(time)
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
install_missing
PATH=$PATH:/usr/sbin

[ -f "$build_dir/CMakeCache.txt" ] || { echo "no build in $build_dir: configure it first" >&2; exit 1; }
cmake --build "$build_dir" --target ftp_download_bench >/dev/null
driver=$build_dir/bench/ftp_download_bench

work=$(mktemp -d /tmp/transfer-bench.XXXXXX)
vsftpd_pid=""
cleanup() {
    if [ -n "$vsftpd_pid" ]; then
        kill "$vsftpd_pid" 2>/dev/null || true
        wait "$vsftpd_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

echo "Creating the files to serve in $work ..."
root=$work/root
mkdir -p "$root/tree" "$work/empty"
chmod 755 "$work" "$root"
head -c 1G /dev/urandom >"$root/big.bin"
for d in $(seq -w 0 19); do
    mkdir "$root/tree/d$d"
    head -c $((100 * 4096)) /dev/urandom | split -b 4096 -d -a 3 - "$root/tree/d$d/f"
done
chmod -R a+rX "$root"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
run_as_launching_user=YES
anonymous_enable=YES
anon_root=$root
local_enable=NO
write_enable=NO
pasv_enable=YES
pasv_address=127.0.0.1
port_enable=NO
seccomp_sandbox=NO
secure_chroot_dir=$work/empty
xferlog_enable=NO
vsftpd_log_file=$work/vsftpd.log
EOF
vsftpd "$work/vsftpd.conf" &
vsftpd_pid=$!
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done
url=ftp://127.0.0.1:$port
# vsftpd runs as the launching user, without chroot: remote paths are the real ones.
remote=$root

# measure NAME OUTPUT COMMAND...: runs it $rounds times, OUTPUT removed before each
# run; keeps "best-seconds largest-peak-KiB" in $work/NAME.time
measure() {
    local name=$1 output=$2
    shift 2
    for _ in $(seq "$rounds"); do
        rm -rf "$output"
        sync # no write-back of an earlier run in this one's time
        if ! /usr/bin/time -f "%e %M" -o "$work/$name.round" "$@" >"$work/$name.out" 2>&1; then
            echo "$name failed:" >&2
            cat "$work/$name.out" >&2
            exit 1
        fi
        cat "$work/$name.round" >>"$work/$name.rounds"
    done
    awk 'NR == 1 || $1 < s { s = $1 } $2 > m { m = $2 } END { print s, m }' "$work/$name.rounds" >"$work/$name.time"
}
seconds() { cut -d' ' -f1 "$work/$1.time"; }
peak_mib() { awk '{ printf "%.1f", $2 / 1024 }' "$work/$1.time"; }
throughput() { awk -v s="$(seconds "$1")" 'BEGIN { printf "%.0f", 1024 / s }'; }
job=(env QT_QPA_PLATFORM=offscreen "$driver" 127.0.0.1 "$port" anonymous bench@example.org)

failed=0
check() { # check DESCRIPTION CONDITION-FOR-AWK
    if awk "BEGIN { exit !($2) }"; then echo "  ok    $1"; else echo "  MISSED $1"; failed=1; fi
}
same() { # same DESCRIPTION COMMAND...
    if "${@:2}" >/dev/null 2>&1; then echo "  ok    $1"; else echo "  WRONG $1"; failed=1; fi
}

cat "$root/big.bin" >/dev/null # both clients find it in the page cache

echo "(a) one 1 GiB file"
mkdir "$work/a-curl" "$work/a-job"
measure a-curl "$work/a-curl/big.bin" curl -sS -o "$work/a-curl/big.bin" "$url/big.bin"
same "curl's copy is identical" cmp "$root/big.bin" "$work/a-curl/big.bin"
rm -f "$work/a-curl/big.bin"
measure a-job "$work/a-job/big.bin" "${job[@]}" "$remote" "$work/a-job" big.bin
same "the job's copy is identical" cmp "$root/big.bin" "$work/a-job/big.bin"
rm -f "$work/a-job/big.bin"

echo "(b) 2,000 files of 4 KiB in 20 folders"
mkdir "$work/b-lftp" "$work/b-job"
measure b-lftp "$work/b-lftp/tree" lftp -c "set cmd:fail-exit yes; open $url; mirror $remote/tree $work/b-lftp/tree"
same "lftp's copy is identical" diff -r "$root/tree" "$work/b-lftp/tree"
measure b-job "$work/b-job/tree" "${job[@]}" "$remote" "$work/b-job" tree
same "the job's copy is identical" diff -r "$root/tree" "$work/b-job/tree"

echo
printf '%-26s %-6s %9s %9s %15s\n' case tool "time (s)" "MiB/s" "peak RSS (MiB)"
printf '%-26s %-6s %9s %9s %15s\n' "(a) 1 GiB file" curl "$(seconds a-curl)" "$(throughput a-curl)" "$(peak_mib a-curl)"
printf '%-26s %-6s %9s %9s %15s\n' "" job "$(seconds a-job)" "$(throughput a-job)" "$(peak_mib a-job)"
printf '%-26s %-6s %9s %9s %15s\n' "(b) 2,000 x 4 KiB" lftp "$(seconds b-lftp)" - "$(peak_mib b-lftp)"
printf '%-26s %-6s %9s %9s %15s\n' "" job "$(seconds b-job)" - "$(peak_mib b-job)"
echo
ratio_a=$(awk -v c="$(seconds a-curl)" -v j="$(seconds a-job)" 'BEGIN { printf "%.2f", c / j }')
ratio_b=$(awk -v l="$(seconds b-lftp)" -v j="$(seconds b-job)" 'BEGIN { printf "%.2f", j / l }')
check "(a) throughput ${ratio_a}x curl's (goal >= 0.9x)" "$ratio_a >= 0.9"
check "(a) peak memory $(peak_mib a-job) MiB (goal < 64 MiB)" "$(peak_mib a-job) < 64"
check "(b) time ${ratio_b}x lftp's (goal <= 1.5x)" "$ratio_b <= 1.5"
exit $failed
