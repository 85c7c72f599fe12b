#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for the same time, a few at once, each from its
# committed corpus into a work folder of its own, and prints per target the executions, the
# coverage edges and features reached and the inputs it kept as crashes, leaks or time-outs.
# Usage: tools/fuzz-all.sh [build-fuzz folder] [seconds per target] [targets at once]
# (the fuzz build: fuzz/README.md)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$repo/build-fuzz}" && pwd)"
seconds="${2:-600}"
parallel="${3:-4}"
work="$build/work"
mkdir -p "$work/logs"
run_one() {
    local name="$1"
    mkdir -p "$work/$name" "$work/artifacts/$name"
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -max_len=16384 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/artifacts/$name/" \
        "$work/$name" "$repo/fuzz/corpus/$name" >"$work/logs/$name.log" 2>&1 || true
}
export -f run_one
export build work seconds repo
ls "$build/fuzz" | sed -n 's/^fuzz_\(.*\)$/\1/p' | grep -v '_seeds$' |
    xargs -P "$parallel" -I{} bash -c 'run_one {}'
printf '%-22s %12s %8s %8s %8s\n' target executions edges features kept
for log in "$work"/logs/*.log; do
    name=$(basename "$log" .log)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    edges=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    features=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    kept=$(find "$work/artifacts/$name" -type f | wc -l)
    printf '%-22s %12s %8s %8s %8s\n' "$name" "${runs:-?}" "${edges:-?}" "${features:-?}" "$kept"
done
