#!/usr/bin/env bash
# Runs a command on an X server of its own, as a window test needs. Xvfb takes a free display
# number itself (-displayfd); xvfb-run -a guesses one from the lock files, and two tests started
# together could take the same guess, the second then finding no server.
# The server keeps running as clients come and go (-noreset): by default it resets once its last
# client leaves, and a program connecting during that reset is dropped ("could not connect to
# display"), which on a busy machine happened to a test's second child now and then.
# Usage: own-xvfb.sh COMMAND [ARGS...]
set -u
number=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number" 2>/dev/null &
server=$!
child=
# A test stopped by its time-out takes its program and its server with it.
trap 'kill $child "$server" 2>/dev/null; rm -f "$number"' EXIT
trap 'exit 143' TERM INT
for _ in $(seq 300); do
    [ -s "$number" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        echo "own-xvfb.sh: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
display=$(tr -d '\n' <"$number")
if [ -z "$display" ]; then
    echo "own-xvfb.sh: Xvfb named no display" >&2
    exit 1
fi
# In the background, so that a stop is taken at once, not after the program ends.
DISPLAY=":$display" "$@" &
child=$!
wait "$child"
