#!/usr/bin/env bash
# Clones a commit (default HEAD) of this repository and runs the README's test command there, as a
# newcomer would: the clone lies below a folder only its owner can enter (mode 700, as /root is),
# and the machine has a printer (a scheduler of this script's own with a default queue, named by
# CUPS_SERVER for the whole run); afterwards that printer must have been given no job.
# With --busy the machine is kept busy beside the run, as a laptop that builds something else
# meanwhile: one CPU-bound process per core, ended with the run.
# Usage: tools/clean-clone-test.sh [--busy] [commit] [folder]
# A clone holds two builds (about 10 GB); it is removed once it passes, since CI on this machine
# shares the disk and a few kept clones fill it. QV_KEEP_CLONE=1 keeps it.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
busy=0
if [ "${1:-}" = "--busy" ]; then
    busy=1
    shift
fi
commit="${1:-HEAD}"
bash "$repo/tools/install-deps.sh"
home="$(mktemp -d /tmp/clean-home.XXXXXX)"
chmod 700 "$home"
folder="${2:-$home/clone}"
rm -rf "$folder"
printer="$(mktemp -d /tmp/machine-printer.XXXXXX)"
export CUPS_SERVER="$(bash "$repo/tools/machine-printer.sh" start "$printer")"
loads=()
finish() {
    [ "${#loads[@]}" = 0 ] || kill "${loads[@]}" 2>/dev/null || true
    bash "$repo/tools/machine-printer.sh" stop "$printer"
    rm -rf "$printer"
}
trap finish EXIT
if [ "$busy" = 1 ]; then
    for _ in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        loads+=("$!")
    done
    echo "the machine is kept busy: ${#loads[@]} CPU-bound processes beside the run"
fi
echo "the machine's printer: $(lpstat -d)"
git clone -q "$repo" "$folder"
git -C "$folder" checkout -q "$(git -C "$repo" rev-parse "$commit")"
echo "clean clone of $(git -C "$folder" rev-parse --short HEAD) in $folder"
echo "free on its disk: $(df -h --output=avail "$folder" | tail -1 | tr -d ' ')"
cd "$folder"
start=$(date +%s)
bash .ci/run
echo "passed in $(( $(date +%s) - start )) s"
jobs=$(bash "$repo/tools/machine-printer.sh" jobs "$printer")
if [ "$jobs" != 0 ]; then
    echo "the tests gave the machine's printer $jobs job(s)"
    exit 1
fi
if [ "${QV_KEEP_CLONE:-0}" != 1 ]; then
    cd /
    rm -rf "$folder" "$home"
    echo "removed $folder"
fi
