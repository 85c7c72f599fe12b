#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (window tests under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir build -j"$(nproc)" --output-on-failure --timeout 300
