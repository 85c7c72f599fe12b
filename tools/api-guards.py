#!/usr/bin/env python3
"""Names every exported routine of the engine whose body is not closed by its guard.

    api-guards.py [engine-dir]

An exported routine is a function defined in the global namespace (at file level or inside an
extern "C" block), not static, whose name fits a global pattern of the library's version script
(<engine-dir>/vendra.map: Qvi_*, qv*). Its guard is the one engine/base/apiguard.h shows: the
body is a function try block closed by QV_GUARD or QV_GUARD_VOID. Test code (tests/, bench/,
fuzz/) is not part of the library and is left out.

Prints one line for each routine without its guard (file:line: name), then the count of both;
exits 1 when any routine lacks its guard or none is found at all, 2 when the folder cannot be
read."""
import fnmatch
import os
import re
import sys

SOURCES = (".cpp", ".cc", ".c")
NOT_LIBRARY = {"tests", "bench", "fuzz"}
GUARDS = {"QV_GUARD", "QV_GUARD_VOID"}
TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|\S")


def export_patterns(engine):
    """The global patterns of the version script; Qvi_* and qv* when it has none."""
    patterns = []
    try:
        with open(os.path.join(engine, "vendra.map"), encoding="utf-8") as script:
            text = re.sub(r"/\*.*?\*/", " ", script.read(), flags=re.S)
        section = re.search(r"global\s*:(.*?)(?:local\s*:|\})", text, flags=re.S)
        if section:
            patterns = [p.strip() for p in section.group(1).split(";") if p.strip()]
    except OSError:
        pass
    return patterns or ["Qvi_*", "qv*"]


def tokens(text):
    """The tokens of a source with their lines: comments and preprocessor lines left out, every
    string or character literal one token ("..." keeps the text of a plain string)."""
    out = []
    i, line, n = 0, 1, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c.isspace():
            i += 1
            continue
        if at_line_start and c == "#":
            # A directive runs to the end of its line, continued by backslashes.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^()\\\s]{0,16})\(', text[i:i + 24])
        if raw:
            end = text.find(")" + raw.group(1) + '"', i)
            end = n if end < 0 else end + len(raw.group(1)) + 2
            out.append(('"', line))
            line += text.count("\n", i, end)
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(('"' + text[i + 1:j] + '"' if c == '"' else "'", line))
            i = j + 1
            continue
        m = TOKEN.match(text, i)
        out.append((m.group(0), line))
        i = m.end()
    return out


def matching(toks, k, open_, close):
    """The index of the token closing the one at k."""
    depth = 0
    for j in range(k, len(toks)):
        if toks[j][0] == open_:
            depth += 1
        elif toks[j][0] == close:
            depth -= 1
            if depth == 0:
                return j
    return len(toks)


def routines(path, patterns):
    """(name, line, guarded) for every exported routine defined in the file."""
    with open(path, encoding="utf-8", errors="replace") as source:
        toks = tokens(source.read())
    found = []
    scopes = []  # True for an extern "C" block, False for any other brace
    statement = 0  # where the current declaration began
    k = 0
    while k < len(toks):
        t = toks[k][0]
        if t == "{":
            scopes.append([x for x, _ in toks[max(k - 2, 0):k]] == ["extern", '"C"'])
            statement = k + 1
        elif t == "}":
            if scopes:
                scopes.pop()
            statement = k + 1
        elif t == ";":
            statement = k + 1
        elif (all(scopes) and k + 1 < len(toks) and toks[k + 1][0] == "("
              and re.fullmatch(r"[A-Za-z_]\w*", t)
              and any(fnmatch.fnmatchcase(t, p) for p in patterns)
              and (k == 0 or toks[k - 1][0] not in ("::", ".", "->"))
              and "static" not in (x for x, _ in toks[statement:k])):
            close = matching(toks, k + 1, "(", ")")
            after = close + 1
            while after < len(toks) and toks[after][0] in ("noexcept", "const"):
                after += 1
            following = toks[after][0] if after < len(toks) else ""
            if following in ("{", "try"):
                body = after + 1 if following == "try" else after
                end = matching(toks, body, "{", "}")
                guard = toks[end + 1][0] if end + 1 < len(toks) else ""
                found.append((t, toks[k][1], following == "try" and guard in GUARDS))
                k = end + (2 if guard in GUARDS else 1)
                statement = k
                continue
            k = close
        k += 1
    return found


def main():
    if len(sys.argv) > 2:
        print(__doc__, file=sys.stderr)
        return 2
    engine = sys.argv[1] if len(sys.argv) == 2 else \
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "engine")
    if not os.path.isdir(engine):
        print(f"api-guards: no folder {engine}", file=sys.stderr)
        return 2
    patterns = export_patterns(engine)
    total = 0
    missing = []
    for folder, subfolders, files in os.walk(engine):
        subfolders[:] = sorted(d for d in subfolders if d not in NOT_LIBRARY)
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            shown = os.path.relpath(path, engine)
            for routine, line, guarded in routines(path, patterns):
                total += 1
                if not guarded:
                    missing.append(f"{shown}:{line}: {routine} has no QV_GUARD")
    for entry in missing:
        print(entry)
    print(f"exported routines: {total}, without their guard: {len(missing)}")
    if total == 0:
        print("api-guards: no exported routine found", file=sys.stderr)
        return 1
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
