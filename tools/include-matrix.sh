#!/bin/sh
# Prints how many files of engine folder A (row) include a header of engine folder B (column).
# A folder's own headers are not counted. The *_api.cpp files form the top layer (api) and are
# counted in their own row, whatever folder they sit in.
# Usage: tools/include-matrix.sh [engine-dir]
engine=${1:-$(dirname "$0")/../engine}
folders="base geometry model view io"
printf '%-9s' 'A\B'
for b in $folders; do printf '%9s' "$b"; done
printf '\n'
for a in $folders api; do
    if [ "$a" = api ]; then
        files=$(ls "$engine"/*/*_api.cpp 2>/dev/null)
    else
        files=$(ls "$engine/$a"/*.cpp "$engine/$a"/*.h 2>/dev/null | grep -v '_api\.cpp$')
    fi
    printf '%-9s' "$a"
    for b in $folders; do
        n=0
        for f in $files; do
            [ "$a" = "$b" ] && continue
            grep -q "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$b/" "$f" && n=$((n + 1))
        done
        if [ "$a" = "$b" ]; then printf '%9s' '-'; else printf '%9s' "$n"; fi
    done
    printf '\n'
done
