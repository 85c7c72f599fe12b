#!/bin/sh
# own-xvfb.sh gives its command a display of its own that stays as clients come and go: what one
# short client leaves on the root window is there for the next (a server that reset after its
# last client would have dropped it, and any client connecting during that reset), and the
# server ends with the command, passing on its exit status.
# Usage: own_xvfb_test.sh <own-xvfb.sh>
set -u
own=$1
out=$(sh "$own" sh -c '
    xprop -root -f QV_KEPT 8s -set QV_KEPT "still here" || exit 20
    sleep 0.3
    xprop -root QV_KEPT
    echo "display $DISPLAY"
    exit 7')
status=$?
echo "$out"
fail=0
case "$out" in
*'QV_KEPT(STRING) = "still here"'*) ;;
*) echo "FAIL: the root window lost what the first client left on it"; fail=1 ;;
esac
[ "$status" = 7 ] || { echo "FAIL: exit status $status, not the command's 7"; fail=1; }
display=$(echo "$out" | sed -n 's/^display :\([0-9]*\)$/\1/p')
if [ -z "$display" ]; then
    echo "FAIL: the command was given no display"
    fail=1
else
    # The server is gone once the command has ended.
    for _ in $(seq 50); do
        [ -e "/tmp/.X$display-lock" ] || break
        sleep 0.1
    done
    [ -e "/tmp/.X$display-lock" ] && { echo "FAIL: the server of :$display outlived its command"; fail=1; }
fi
exit $fail
