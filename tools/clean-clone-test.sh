#!/usr/bin/env bash
# Clones a commit (default HEAD) of this repository into a fresh folder and runs the README's test
# command there, as CI does on a clean clone. Usage: tools/clean-clone-test.sh [commit] [folder]
# A clone holds two builds (about 10 GB); it is removed once it passes, since CI on this machine
# shares the disk and a few kept clones fill it. QV_KEEP_CLONE=1 keeps it.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
commit="${1:-HEAD}"
folder="${2:-$(mktemp -d /tmp/clean-clone.XXXXXX)}"
rm -rf "$folder"
git clone -q "$repo" "$folder"
git -C "$folder" checkout -q "$(git -C "$repo" rev-parse "$commit")"
echo "clean clone of $(git -C "$folder" rev-parse --short HEAD) in $folder"
echo "free on its disk: $(df -h --output=avail "$folder" | tail -1 | tr -d ' ')"
cd "$folder"
start=$(date +%s)
bash .ci/run
echo "passed in $(( $(date +%s) - start )) s"
if [ "${QV_KEEP_CLONE:-0}" != 1 ]; then
    cd /
    rm -rf "$folder"
    echo "removed $folder"
fi
