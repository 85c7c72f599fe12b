#!/usr/bin/env bash
# Installs what is needed, builds the programs and what they need (not the tests: the target
# `programs`) and starts the modeller (first edition) from the staged tree; "marlowx" as the first
# argument starts the second edition.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target programs
program="${1:-quorvel}"
shift || true
exec "build/stage/bin/$program" "$@"
