#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ and runs each for SECONDS (default 60) on its seeds
# in fuzz/corpus/<target>/, with the words of fuzz/<target>.dict. Fails on any crash, sanitizer report, broken rule, time-out or
# out-of-memory, and names the input that shows it.
#   scripts/fuzz.sh [SECONDS]
#   FUZZ_JOBS=N   targets run at the same time (default: one per core, at most 3)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
build=build-fuzz
targets=(listing reply unpack lineends messageselection servicereply messagetags cardnumber boundedbody)
cores=$(nproc)
parallel=${FUZZ_JOBS:-$((cores < 3 ? cores : 3))}

scripts/install-deps.sh --fuzz
cmake -S . -B "$build" -DFUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$((cores < 4 ? cores : 4))" --target fuzz

export LANG=C.UTF-8
export LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each target works in build-fuzz/runs/<target>/: the inputs it found (kept
# for the next run), the inputs that failed, its log, its exit status.
run_target() {
    local name=$1 work=$build/runs/$1
    rm -rf "$work/artifacts" "$work/tmp" "$work/log" "$work/status"
    mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
    local status=0 options=()
    [ -f "fuzz/$name.dict" ] && options+=(-dict="fuzz/$name.dict")
    TMPDIR=$PWD/$work/tmp "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "${options[@]}" "$work/corpus" "fuzz/corpus/$name" \
        >"$work/log" 2>&1 || status=$?
    echo "$status" >"$work/status"
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, $parallel at a time"
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    run_target "$name" &
done
wait

failed=0
printf '%-18s %-7s %12s %7s %7s\n' target result execs cov ft
for name in "${targets[@]}"; do
    work=$build/runs/$name
    log=$work/log
    status=$(cat "$work/status" 2>/dev/null || echo 1)
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    coverage=$(grep -E '^#[0-9]+' "$log" | grep -E ' cov: ' | tail -n 1 || true)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$coverage")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$coverage")
    result=ok
    [ "$status" -eq 0 ] || { result=FAILED; failed=1; }
    printf '%-18s %-7s %12s %7s %7s\n' "$name" "$result" "${execs:--}" "${cov:--}" "${ft:--}"
done

if [ "$failed" -ne 0 ]; then
    for name in "${targets[@]}"; do
        work=$build/runs/$name
        [ "$(cat "$work/status" 2>/dev/null || echo 1)" -eq 0 ] && continue
        echo
        echo "== $name failed (log: $work/log)"
        grep -m 3 -E 'ERROR: |runtime error|fuzz check failed' "$work/log" || tail -n 20 "$work/log"
        reproducer=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$work/log" | tail -n 1)
        if [ -n "$reproducer" ]; then
            echo "reproducer: $reproducer"
            echo "run it:     $build/fuzz/fuzz_$name $reproducer"
        fi
    done
    exit 1
fi
