#!/bin/sh
# api-guards.py on a small engine folder of its own: it names exactly the exported routines whose
# body is not closed by their guard (at file level, in an extern "C" block, with a hand-written
# catch), passes over what is not an exported routine (declarations, calls, comments, strings,
# static and namespaced functions, names the version script leaves local, test code), and passes
# once every routine has its guard.
# Usage: api_guards_test.sh <tools folder> <scratch folder>
set -eu
tools=$1
work=$2
rm -rf "$work"
mkdir -p "$work/engine/api" "$work/engine/api/tests"
fail() { echo "api_guards_test: $*" >&2; exit 1; }

cat > "$work/engine/vendra.map" <<'MAP'
{
    global:
        Qvi_*;
        qv*;
    local:
        *;
};
MAP
cat > "$work/engine/api/one_api.cpp" <<'CPP'
#include "base/apiguard.h"
#define QV_FAKE(name) int32_t name(void) { return 0; }

namespace {
int32_t qvHelper(int32_t n) { return n; } // in a namespace: not exported
} // namespace

namespace inner {
int32_t Qvi_Namespaced(void) { return 0; }
}

static int32_t Qvi_Local(void) { return 0; }
int32_t Qvi_Declared(int32_t n);
int32_t helperNotExported(void) { return Qvi_Declared(1); }
// int32_t Qvi_InComment(void) { return 0; }
/* int32_t Qvi_InBlock(void) {
   } */
const char* kText = "int32_t Qvi_InString(void) { return 0; }";
const bool kInstalled = (install(&Qvi_Declared), true);

QV_API int32_t Qvi_Guarded(int32_t n) try {
    if (n > 0) {
        return n;
    }
    return 0;
} QV_GUARD

QV_API int32_t Qvi_Unguarded(QvBasicString* text) {
    const char* brace = "}";
    return text ? 1 : 0;
}

extern "C" int32_t Qvi_SingleExternC(void) {
    return 0;
}

extern "C" {

void qvVoidGuarded(void) try {
    work();
} QV_GUARD_VOID

void qvVoidUnguarded(void) {
    work('}');
}

int32_t Qvi_HandCatch(void) try {
    return 0;
} catch (...) {
    return -16;
}

} // extern "C"
CPP
cat > "$work/engine/api/tests/fake_test.cpp" <<'CPP'
extern "C" int32_t Qvi_TestFake(void) {
    return 0;
}
CPP

status=0
python3 "$tools/api-guards.py" "$work/engine" > "$work/out" || status=$?
[ "$status" = 1 ] || fail "exit $status on routines without their guard"
cat > "$work/expected" <<'OUT'
api/one_api.cpp:28: Qvi_Unguarded has no QV_GUARD
api/one_api.cpp:33: Qvi_SingleExternC has no QV_GUARD
api/one_api.cpp:43: qvVoidUnguarded has no QV_GUARD
api/one_api.cpp:47: Qvi_HandCatch has no QV_GUARD
exported routines: 6, without their guard: 4
OUT
diff "$work/expected" "$work/out" >&2 || fail "named other routines than those without their guard"

# Every routine closed by its guard: the check passes.
python3 - "$work/engine/api/one_api.cpp" <<'PY'
import re, sys
path = sys.argv[1]
text = open(path).read()
text = text.replace("QV_API int32_t Qvi_Unguarded(QvBasicString* text) {",
                    "QV_API int32_t Qvi_Unguarded(QvBasicString* text) try {")
text = text.replace("    return text ? 1 : 0;\n}", "    return text ? 1 : 0;\n} QV_GUARD")
text = text.replace('extern "C" int32_t Qvi_SingleExternC(void) {\n    return 0;\n}',
                    'extern "C" int32_t Qvi_SingleExternC(void) try {\n    return 0;\n} QV_GUARD')
text = text.replace("void qvVoidUnguarded(void) {\n    work('}');\n}",
                    "void qvVoidUnguarded(void) try {\n    work('}');\n} QV_GUARD_VOID")
text = text.replace("} catch (...) {\n    return -16;\n}", "} QV_GUARD")
open(path, "w").write(text)
PY
python3 "$tools/api-guards.py" "$work/engine" > "$work/out" ||
    fail "refused routines with their guards: $(cat "$work/out")"
[ "$(cat "$work/out")" = "exported routines: 6, without their guard: 0" ] ||
    fail "counted $(cat "$work/out")"

# A folder without a single exported routine is a scan gone wrong, not a pass.
mkdir -p "$work/empty"
if python3 "$tools/api-guards.py" "$work/empty" >/dev/null 2>&1; then
    fail "a folder without routines passed"
fi
rm -rf "$work"
echo "api_guards_test: passed"
