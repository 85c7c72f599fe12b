#!/bin/sh
# Prints how many files of folder A (row) include a header of folder B (column), for the engine's
# folders or, given "modeller", for the modeller's. A folder's own headers are not counted. In the
# engine the *_api.cpp files form the top layer (api) and are counted in their own row, whatever
# folder they sit in. The modeller's folders are listed from the bottom (common) to the top, in the
# order their libraries are built; below the matrix follow the includes of a folder above other
# than its opener header (openers.h), which the build refuses.
# Usage: tools/include-matrix.sh [engine-dir]
#        tools/include-matrix.sh modeller [modeller-dir]
root=$(dirname "$0")/..
if [ "${1:-}" = modeller ]; then
    dir=${2:-$root/modeller}
    folders="common shapes parts walk files appearance behaviours mainwindow"
    rows=$folders
    width=11
else
    dir=${1:-$root/engine}
    folders="base geometry model view io"
    rows="$folders api"
    width=9
fi
printf "%-${width}s" 'A\B'
for b in $folders; do printf "%${width}s" "$b"; done
printf '\n'
for a in $rows; do
    if [ "$a" = api ]; then
        files=$(ls "$dir"/*/*_api.cpp 2>/dev/null)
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
if [ "${1:-}" = modeller ]; then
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
                if [ "$lb" -gt "$la" ] && [ "${h#*/}" != openers.h ]; then
                    echo "upward: $a/$(basename "$f") includes $h"
                    upward=$((upward + 1))
                fi
            done
        done
    done
    echo "includes of a folder above other than its openers.h: $upward"
fi
