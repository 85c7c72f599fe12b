#!/bin/sh
# format.py lays a source out as the tree's .clang-format says and keeps the guard of an exported
# routine after its brace: --check names a file laid out otherwise and fails, a run lays it out,
# and --check then passes. Skipped (77) where the formatter is not the tree's.
# Usage: format_test.sh <source folder> <scratch folder>
set -u
src=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cp "$src/.clang-format" "$work/"
cat > "$work/guarded.cpp" <<'CPP'
QV_API int32_t Qvi_Twice(int32_t n) try {
    int32_t   doubled=n*2;
    return done(doubled);
} QV_GUARD

QV_API void Qvi_Forget(int32_t n) try {
    forget(n);
} QV_GUARD_VOID
CPP
python3 "$src/tools/format.py" --check "$work/guarded.cpp" >"$work/check1.txt"
status=$?
[ "$status" = 77 ] && { cat "$work/check1.txt"; exit 77; }
fail=0
if [ "$status" != 1 ] || ! grep -q "laid out otherwise: .*guarded.cpp" "$work/check1.txt"; then
    echo "FAIL: --check did not name the file laid out otherwise (status $status)"
    fail=1
fi
python3 "$src/tools/format.py" "$work/guarded.cpp" >/dev/null || { echo "FAIL: the layout run failed"; fail=1; }
grep -q '^    int32_t doubled = n \* 2;$' "$work/guarded.cpp" || { echo "FAIL: not laid out"; fail=1; }
# The formatter itself would put each guard on a line of its own (and joins a short body onto
# the routine's line, which may stay so).
grep -q '^[[:space:]]*QV_GUARD' "$work/guarded.cpp" && { echo "FAIL: a guard left its brace"; fail=1; }
[ "$(grep -c '} QV_GUARD$' "$work/guarded.cpp")" = 1 ] || { echo "FAIL: the guard is not after its brace"; fail=1; }
[ "$(grep -c '} QV_GUARD_VOID$' "$work/guarded.cpp")" = 1 ] || { echo "FAIL: the void guard is not after its brace"; fail=1; }
python3 "$src/tools/format.py" --check "$work/guarded.cpp" >/dev/null || { echo "FAIL: --check after the layout"; fail=1; }
[ "$fail" = 0 ] && cat "$work/guarded.cpp"
exit $fail
