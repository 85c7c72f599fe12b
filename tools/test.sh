#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (window tests under Xvfb).
# With --sanitize: the same in a second build folder (build-sanitize) with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails its test; the leaks of the system's
# fontconfig, libdbus and Mesa are suppressed (tools/lsan-suppressions.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

build=build
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
    build=build-sanitize
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    configure+=("-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
                "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
                "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
                "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address,undefined")
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
cmake -S . -B "$build" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$build"
export LIBGL_ALWAYS_SOFTWARE=1
xvfb-run -a -s "-screen 0 1024x768x24" \
    ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 300
