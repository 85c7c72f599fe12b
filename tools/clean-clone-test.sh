#!/usr/bin/env bash
# Clones a commit (default HEAD) of this repository into a fresh folder and runs the README's test
# command there, as CI does on a clean clone. Usage: tools/clean-clone-test.sh [commit] [folder]
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
commit="${1:-HEAD}"
folder="${2:-$(mktemp -d /tmp/clean-clone.XXXXXX)}"
rm -rf "$folder"
git clone -q "$repo" "$folder"
git -C "$folder" checkout -q "$(git -C "$repo" rev-parse "$commit")"
echo "clean clone of $(git -C "$folder" rev-parse --short HEAD) in $folder"
cd "$folder"
start=$(date +%s)
bash .ci/run
echo "passed in $(( $(date +%s) - start )) s"
