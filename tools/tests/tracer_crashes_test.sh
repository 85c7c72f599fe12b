#!/bin/sh
# tracer-crashes.py judges a sanitizer pass from the report of that pass's own ctest: in a small
# CTest project, a test that passed and then crashed LeakSanitizer's tracer is picked for a run
# again, a test that failed otherwise refuses the pass, and neither changes when a second ctest
# in the same folder rewrites the folder's own logs.
# Usage: tracer_crashes_test.sh <tools folder> <scratch folder>
set -eu
tools=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src"
cat > "$work/src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tracer NONE)
enable_testing()
add_test(NAME tracer_only COMMAND sh -c "echo '[  PASSED  ] 1 test.'; echo 'Tracer caught signal 11'; echo '==1==LeakSanitizer has encountered a fatal error.'; exit 1")
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME real_fault COMMAND sh -c "echo 'ERROR: AddressSanitizer: heap-use-after-free'; exit 1")
CMAKE
cmake -S "$work/src" -B "$work/build" >/dev/null
fail() { echo "tracer_crashes_test: $*" >&2; exit 1; }

# Only the tracer's crash failed: it alone is named, escaped as a CTest expression.
ctest --test-dir "$work/build" -R 'tracer_only|passes' --output-junit "$work/one.xml" >/dev/null 2>&1 || true
# A second ctest in the same build folder, as the pass's own rerun is, rewrites its logs.
ctest --test-dir "$work/build" -R passes >/dev/null 2>&1
pattern=$(python3 "$tools/tracer-crashes.py" "$work/one.xml") || fail "the tracer's crash was refused"
[ "$pattern" = '^(tracer_only)$' ] || fail "named $pattern"

# A failure of another kind refuses the pass and is named.
ctest --test-dir "$work/build" --output-junit "$work/all.xml" >/dev/null 2>&1 || true
ctest --test-dir "$work/build" -R passes >/dev/null 2>&1
if python3 "$tools/tracer-crashes.py" "$work/all.xml" 2>"$work/err"; then
    fail "a real fault was taken for the tracer's"
fi
grep -q 'failed, not by the tracer: real_fault' "$work/err" || fail "real_fault not named"

# A report that is missing or damaged refuses the pass.
if python3 "$tools/tracer-crashes.py" "$work/missing.xml" 2>/dev/null; then
    fail "a missing report passed"
fi
echo '<testsuite><testcase' > "$work/bad.xml"
if python3 "$tools/tracer-crashes.py" "$work/bad.xml" 2>/dev/null; then
    fail "a damaged report passed"
fi
rm -rf "$work"
echo "tracer_crashes_test: passed"
