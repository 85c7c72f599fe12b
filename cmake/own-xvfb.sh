#!/usr/bin/env bash
# Runs a command on an X server of its own, as a window test needs. Xvfb takes a free display
# number itself (-displayfd); xvfb-run -a guesses one from the lock files, and two tests started
# together could take the same guess, the second then finding no server.
# Usage: own-xvfb.sh COMMAND [ARGS...]
set -u
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" 2>/dev/null &
server=$!
for _ in $(seq 300); do
    [ -s "$number" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "own-xvfb.sh: Xvfb did not start" >&2
        rm -f "$number"
        exit 1
    fi
    sleep 0.1
done
display=$(tr -d '\n' <"$number")
rm -f "$number"
if [ -z "$display" ]; then
    echo "own-xvfb.sh: Xvfb named no display" >&2
    kill "$server" 2>/dev/null
    exit 1
fi
DISPLAY=":$display" "$@"
result=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$result"
