#!/bin/sh
# Runs a command on a private X server: xvfb_run.sh SCREEN COMMAND [ARGUMENTS...]
# Xvfb chooses a free display itself (-displayfd) and names it once it accepts connections, so
# checks started at the same moment never share a display and none waits on a signal that came
# early. A server that does not start, or names a display on which it does not answer (one
# taking over the display of a server that is still going away), is replaced by a new one, up
# to three times. The script's status is the command's; the server goes with the script.
# -noreset: by default the server resets when its last client leaves, so a program connecting
# just after the readiness probe disconnected could find no server.
screen=$1
shift
dir=$(mktemp -d) || exit 1
server=
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi; rm -rf "$dir"' EXIT

# Starts a server and waits until it answers on the display it names; the display is left in
# $display. Fails when the server ends or does not answer in time.
start_server() {
    : >"$dir/display"
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/log" &
    server=$!
    tries=0
    while ! grep -q '[0-9]' "$dir/display" 2>/dev/null; do
        kill -0 "$server" 2>/dev/null || return 1
        tries=$((tries + 1))
        [ "$tries" -gt 600 ] && return 1
        sleep 0.1
    done
    display=:$(tr -dc '0-9' <"$dir/display")
    tries=0
    until xwininfo -root -display "$display" >/dev/null 2>&1; do
        kill -0 "$server" 2>/dev/null || return 1
        tries=$((tries + 1))
        [ "$tries" -gt 100 ] && return 1
        sleep 0.1
    done
}

attempt=1
until start_server; do
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null
        wait "$server" 2>/dev/null
        server=
    fi
    if [ "$attempt" -ge 3 ]; then
        echo "Xvfb did not start" >&2
        cat "$dir/log" >&2
        exit 1
    fi
    attempt=$((attempt + 1))
    sleep 0.5
done
DISPLAY=$display "$@"
status=$?
# A server that went away under the command is the likely cause of its failure: say so.
if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb on $display ended while the command ran" >&2
    cat "$dir/log" >&2
fi
exit $status
