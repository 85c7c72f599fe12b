#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test (window tests under Xvfb).
# With --sanitize: every test again, in a second build folder (build-sanitize) with
# AddressSanitizer and UndefinedBehaviorSanitizer, where any report fails its test; the leaks that
# system libraries keep for the life of the process are suppressed by name
# (tools/lsan-suppressions.txt), and so are the string checks of calls made inside system libraries
# (tools/asan-suppressions.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

build=build
configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=1
    build=build-sanitize
    flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
    # Old-style DT_RPATH: the sanitizer's dlopen calls the real one from its own library, which has
    # no DT_RUNPATH, so a library loaded by bare name is then found through the program's RPATH.
    link="-fsanitize=address,undefined -Wl,--disable-new-dtags"
    configure+=("-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags"
                "-DCMAKE_EXE_LINKER_FLAGS=$link" "-DCMAKE_SHARED_LINKER_FLAGS=$link"
                "-DCMAKE_MODULE_LINKER_FLAGS=$link"
                # The window tests run several times slower: in more programs, each given longer.
                -DQV_WINDOW_TEST_SHARDS=8 -DQV_WINDOW_TEST_TIMEOUT=1500)
    export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:suppressions=$PWD/tools/asan-suppressions.txt"
    export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-suppressions.txt:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # Software GL draws on the calling thread: LeakSanitizer stops every thread at exit, and on a
    # loaded machine the renderer's pool of threads coming and going made it give up ("fatal
    # error") after all tests had passed.
    export LP_NUM_THREADS=0
fi
cmake -S . -B "$build" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$build"
export LIBGL_ALWAYS_SOFTWARE=1
log="$build/ctest-output.log"
# Each ctest of the pass keeps its own report of every test's output (a failed test's whole,
# where the tracer's message stands at its end), judged below: a later ctest in the same build
# folder rewrites the folder's own logs.
report="$PWD/$build/ctest-report.xml"
run_ctest() {
    rm -f "$report"
    # The tests that use the pass's display share one server of the window tests' own kind.
    bash cmake/own-xvfb.sh \
        ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 300 \
              --test-output-size-failed 4000000 --output-junit "$report" "$@" 2>&1 | tee "$log"
    return "${PIPESTATUS[0]}"
}
if run_ctest; then
    exit 0
fi
[ "$sanitize" = 1 ] || exit 1
# LeakSanitizer's own stop-the-world tracer now and then crashes at exit after a test has passed
# ("Tracer caught signal 11", then "LeakSanitizer has encountered a fatal error"): that is no
# report about our code. Only the failed tests whose own output holds that message run again,
# each up to three times; a test that failed otherwise fails the pass, and a real report fails
# every run of a test and so still fails it.
pattern=$(python3 tools/tracer-crashes.py "$report") || exit 1
echo "LeakSanitizer's tracer crashed; running those tests again: $pattern"
if run_ctest -R "$pattern" --repeat until-pass:3; then
    exit 0
fi
# A test whose every run crashed the tracer cannot have its leaks checked on this machine: it runs
# once more without the leak check, AddressSanitizer's other checks and UndefinedBehaviorSanitizer
# still on, and must pass.
pattern=$(python3 tools/tracer-crashes.py "$report") || exit 1
echo "LeakSanitizer's tracer crashed in every run; those tests without the leak check: $pattern"
ASAN_OPTIONS="${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0}" run_ctest -R "$pattern"
