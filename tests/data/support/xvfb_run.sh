#!/bin/sh
# Runs a command on a private X server: xvfb_run.sh SCREEN COMMAND [ARGUMENTS...]
# Xvfb chooses a free display itself (-displayfd) and names it once it accepts connections, so
# checks started at the same moment never share a display and none waits on a signal that came
# early. The script's status is the command's; the server goes with the script.
screen=$1
shift
dir=$(mktemp -d) || exit 1
server=
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi; rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
tries=0
while ! grep -q '[0-9]' "$dir/display" 2>/dev/null; do
    if ! kill -0 "$server" 2>/dev/null; then
        cat "$dir/log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
        echo "Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
DISPLAY=:$(tr -dc '0-9' <"$dir/display") "$@"
