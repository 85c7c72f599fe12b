#!/bin/sh
# Counts the includes between the layers of the suite and names those that break their order.
#
# tree (the default): how many files of each top-level layer (row) include a header of another
# (column), the layers listed from the bottom up; below the matrix every include from a lower
# layer to a higher one, sideways between wizards and utilities, or of an engine header other
# than vendra.h from outside the engine. An include is resolved as the compiler resolves it:
# against the including file's folder first, then against the folders a target may have as
# include roots ("paths/paths.h" is platform/paths/paths.h, "vendra.h" engine/include/vendra.h),
# taking the file of the includer's own layer, else of a layer below, where a name fits several.
# Test code (tests/, bench/, fuzz/) may use what it tests and is not a layer.
#
# roots: the same order for the include roots of every target the build compiles, read from the
# build's compile_commands.json: no target sees the source root itself, a higher layer's folder,
# the other of wizards and utilities, or (outside the engine) the engine's folders other than
# engine/include. A root in the build tree (a folder of links, as the engine and the modeller
# make for their layers) shows the folders its links lead to.
#
# engine: the engine's folders; the api layer is the folder engine/api, and a *_api.cpp left in
# another folder is counted with it. modeller: the modeller's folders from the bottom (common)
# to the top, in the order their libraries are built; below the matrix follow the includes of a
# folder above, which the build refuses.
#
# tree and roots exit non-zero when they find an include or a root out of order.
# Usage: tools/include-matrix.sh [tree [source-dir]]
#        tools/include-matrix.sh roots [build-dir]
#        tools/include-matrix.sh engine [engine-dir]
#        tools/include-matrix.sh modeller [modeller-dir]
root=$(dirname "$0")/..
mode=${1:-tree}

# The layers from the bottom up, with their levels; the layers of one level may not include each
# other where the level says so ("sideways").
layers="platform engine render controls suite modeller wizards utilities"
levels='platform=0 engine=1 render=1 controls=3 suite=3 modeller=4 wizards=5 utilities=5'
sideways='engine:render render:engine wizards:utilities utilities:wizards'

# The awk functions both tree and roots judge with: the level of a path's layer (-1 outside the
# layers) and what is wrong with a file of layer `from` seeing the path `to` (empty when nothing).
judge='
function setup(   n, i, pair, parts) {
    n = split(LEVELS, pair, " ")
    for (i = 1; i <= n; i++) {
        split(pair[i], parts, "=")
        level[parts[1]] = parts[2] + 0
    }
    n = split(SIDEWAYS, pair, " ")
    for (i = 1; i <= n; i++)
        side[pair[i]] = 1
}
function layerOf(path,   parts) {
    split(path, parts, "/")
    return (parts[1] in level) ? parts[1] : ""
}
function wrong(from, to,   lt) {
    lt = layerOf(to)
    if (lt == "" || lt == from)
        return ""
    if (level[lt] > level[from])
        return "upward"
    if ((from ":" lt) in side)
        return "sideways"
    if (lt == "engine" && to != "engine/include" && index(to, "engine/include/") != 1)
        return "engine internal"
    return ""
}
'

if [ "$mode" = tree ]; then
    top=$(cd "${2:-$root}" && pwd) || exit 2
    cd "$top" || exit 2
    present=
    for l in $layers; do [ -d "$l" ] && present="$present $l"; done
    files=$(find $present -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' \) |
            LC_ALL=C sort)
    # Every header a quoted include may name, then every quoted include of a layer's file.
    { printf '%s\n' "$files"; echo '--'
      find tests bench fuzz -type f \( -name '*.h' -o -name '*.hpp' \) 2>/dev/null; echo '=='
      printf '%s\n' "$files" |
          xargs grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null; } |
    awk -v LAYERS="$layers" -v LEVELS="$levels" -v SIDEWAYS="$sideways" "$judge"'
    function normal(path,   n, i, parts, out, k, stack) {
        n = split(path, parts, "/")
        k = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".")
                continue
            if (parts[i] == ".." && k > 0 && stack[k] != "..")
                k--
            else
                stack[++k] = parts[i]
        }
        out = ""
        for (i = 1; i <= k; i++)
            out = out (i > 1 ? "/" : "") stack[i]
        return out
    }
    function index_file(path,   rest, p) {
        known[path] = 1
        rest = path
        while (1) {
            names[rest] = names[rest] " " path
            p = index(rest, "/")
            if (p == 0)
                break
            rest = substr(rest, p + 1)
        }
    }
    # The file the compiler takes: beside the includer, else the candidate of its own layer,
    # else one the layer may see, else the first.
    function resolve(file, name, from,   dir, here, n, i, c, ok, fallback) {
        dir = file
        sub(/\/[^\/]*$/, "", dir)
        here = normal(dir "/" name)
        if (here in known)
            return here
        if (!(name in names))
            return ""
        n = split(names[name], c, " ")
        for (i = 1; i <= n; i++)
            if (layerOf(c[i]) == from)
                return c[i]
        fallback = c[1]
        for (i = 1; i <= n; i++)
            if (wrong(from, c[i]) == "")
                return c[i]
        return fallback
    }
    BEGIN { setup(); part = 0 }
    $0 == "--" || $0 == "==" { part++; next }
    part < 2 { index_file($0); next }
    {
        p = index($0, ":")
        file = substr($0, 1, p - 1)
        line = substr($0, p + 1)
        q = index(line, "\"")
        name = substr(line, q + 1)
        name = substr(name, 1, index(name, "\"") - 1)
        from = layerOf(file)
        target = resolve(file, name, from)
        if (target == "")
            next
        to = layerOf(target)
        if (to != "" && to != from && !((file, to) in counted)) {
            counted[file, to] = 1
            count[from, to]++
        }
        why = wrong(from, target)
        if (why != "") {
            bad[++nbad] = why ": " file " includes \"" name "\" (" target ")"
        }
    }
    END {
        n = split(LAYERS, l, " ")
        printf "%-11s", "A\\B"
        for (j = 1; j <= n; j++) printf "%11s", l[j]
        printf "\n"
        for (i = 1; i <= n; i++) {
            printf "%-11s", l[i]
            for (j = 1; j <= n; j++)
                if (i == j) printf "%11s", "-"
                else printf "%11d", count[l[i], l[j]]
            printf "\n"
        }
        for (i = 1; i <= nbad; i++) print bad[i]
        print "includes of a higher layer, sideways or of an engine header other than vendra.h: " nbad + 0
        exit nbad > 0
    }'
    exit $?
fi

if [ "$mode" = roots ]; then
    build=$(cd "${2:-$root/build}" && pwd) || exit 2
    top=$(cd "$root" && pwd)
    commands=$build/compile_commands.json
    if [ ! -f "$commands" ]; then
        echo "no $commands (CMAKE_EXPORT_COMPILE_COMMANDS)" >&2
        exit 2
    fi
    # One line a target and root: the target's folder (below the build tree), its name, the root.
    pairs=$(awk '
        /"command":/ {
            folder = ""; target = ""
            n = split($0, w, " ")
            for (i = 1; i <= n; i++) {
                if (w[i] == "-o" && i < n) {
                    out = w[i + 1]
                    p = index(out, "CMakeFiles/")
                    if (p > 0) {
                        folder = substr(out, 1, p - 1)
                        sub(/\/$/, "", folder)
                        target = substr(out, p + 11)
                        sub(/\.dir\/.*/, "", target)
                    }
                }
            }
            for (i = 1; i <= n; i++) {
                dir = ""
                if (w[i] ~ /^-I./) dir = substr(w[i], 3)
                else if ((w[i] == "-I" || w[i] == "-isystem" || w[i] == "-iquote") && i < n)
                    dir = w[i + 1]
                if (dir != "" && target != "")
                    print (folder == "" ? "." : folder) "\t" target "\t" dir
            }
        }' "$commands" | LC_ALL=C sort -u)
    # What a root of the build tree shows: the folders its links lead to.
    links=$(printf '%s\n' "$pairs" | cut -f3 | LC_ALL=C sort -u | while read -r dir; do
        case $dir in
        "$build"/*)
            for entry in "$dir"/*; do
                [ -L "$entry" ] && printf '%s\t%s\n' "$dir" "$(realpath "$entry")"
            done ;;
        esac
    done)
    { printf '%s\n' "$links"; echo '=='; printf '%s\n' "$pairs"; } |
    awk -F '\t' -v TOP="$top" -v BUILD="$build" -v LEVELS="$levels" -v SIDEWAYS="$sideways" \
        "$judge"'
    function inside(path, folder) {
        return path == folder || index(path, folder "/") == 1
    }
    function check(folder, target, from, dir,   rel, why) {
        if (dir == TOP) {
            why = "the source root"
        } else if (inside(dir, BUILD) || !inside(dir, TOP)) {
            return
        } else {
            rel = substr(dir, length(TOP) + 2)
            why = wrong(from, rel)
            if (why == "")
                return
            why = why " " rel
        }
        if (!((target, why) in said)) {
            said[target, why] = 1
            bad[++nbad] = target " (" folder "): " why
        }
    }
    BEGIN { setup(); part = 0 }
    $0 == "==" { part = 1; next }
    part == 0 { shows[$1] = shows[$1] "\t" $2; next }
    {
        from = layerOf($1)
        if (from == "")
            next
        if ($3 in shows) {
            n = split(substr(shows[$3], 2), d, "\t")
            for (i = 1; i <= n; i++)
                check($1, $2, from, d[i])
        } else {
            check($1, $2, from, $3)
        }
    }
    END {
        for (i = 1; i <= nbad; i++) print bad[i]
        print "targets seeing the source root, a higher layer, sideways or into the engine: " nbad + 0
        exit nbad > 0
    }'
    exit $?
fi

if [ "$mode" = modeller ]; then
    dir=${2:-$root/modeller}
    folders="common shapes parts walk files appearance behaviours mainwindow"
    rows=$folders
    width=11
elif [ "$mode" = engine ]; then
    dir=${2:-$root/engine}
    folders="base geometry model view io"
    rows="$folders api"
    width=9
else
    echo "usage: $0 [tree [source-dir] | roots [build-dir] | engine [engine-dir] | modeller [modeller-dir]]" >&2
    exit 2
fi
printf "%-${width}s" 'A\B'
for b in $folders; do printf "%${width}s" "$b"; done
printf '\n'
for a in $rows; do
    if [ "$a" = api ]; then
        files=$(ls "$dir"/api/*.cpp "$dir"/api/*.h "$dir"/*/*_api.cpp 2>/dev/null | LC_ALL=C sort -u)
    else
        files=$(ls "$dir/$a"/*.cpp "$dir/$a"/*.h 2>/dev/null | grep -v '_api\.cpp$')
    fi
    printf "%-${width}s" "$a"
    for b in $folders; do
        n=0
        for f in $files; do
            [ "$a" = "$b" ] && continue
            grep -q "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$b/" "$f" && n=$((n + 1))
        done
        if [ "$a" = "$b" ]; then printf "%${width}s" '-'; else printf "%${width}s" "$n"; fi
    done
    printf '\n'
done
if [ "$mode" = modeller ]; then
    level=0
    for a in $folders; do
        eval "level_$a=$level"
        level=$((level + 1))
    done
    upward=0
    for a in $folders; do
        eval "la=\$level_$a"
        for f in "$dir/$a"/*.cpp "$dir/$a"/*.h; do
            [ -f "$f" ] || continue
            for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z]*\/[^"]*\)".*/\1/p' "$f"); do
                b=${h%%/*}
                eval "lb=\${level_$b:-}"
                [ -n "$lb" ] || continue
                if [ "$lb" -gt "$la" ]; then
                    echo "upward: $a/$(basename "$f") includes $h"
                    upward=$((upward + 1))
                fi
            done
        done
    done
    echo "includes of a folder above: $upward"
fi
