#!/usr/bin/env bash
# The main job. Sets up and builds, then starts the development game server
# with the demo event in the background (on port 8088, or on a free port when
# something listens there already) and:
#   - with a display ($DISPLAY set and the desktop build present), opens the
#     desktop client on that server for a person to play;
#   - without one, plays a whole group game with four autoplay clients (one
#     creates a group, three join by its key) and prints every client's screens
#     as they change and the results.
# Stops the server (and any client) it started when it ends. NORVANE_HEADLESS=1
# plays the autoplay game even with a display; NORVANE_WEB=1 builds the page
# and serves it with the bridge to this server instead (scripts/web-serve.sh;
# NORVANE_WEB_OPTIONS="--tls --bind ADDRESS" for phones on the LAN).
#
# The server keeps its events and high scores in build/default/run/devserver.db,
# so the high-score list grows from run to run; the clients' and the server's
# logs are in build/default/run/.
set -euo pipefail
cd "$(dirname "$0")/.."

build_log=$(mktemp)
echo "Building (scripts/build.sh default) ..."
if ! scripts/build.sh default >"$build_log" 2>&1; then
    tail -n 40 "$build_log" >&2
    rm -f "$build_log"
    echo "run.sh: the build failed" >&2
    exit 1
fi
rm -f "$build_log"

bin=build/default/apps
client=$bin/norvane/norvane
server=$bin/norvane-devserver/norvane-devserver
logs=build/default/run
mkdir -p "$logs"

# The server's process and the clients' (their ids are in $logs/<name>.pid).
pids=()
stop_all() {
    for pid in "${pids[@]}" $(cat "$logs"/*.pid 2>/dev/null); do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -f "$logs"/*.pid
}
trap stop_all EXIT
trap 'exit 130' INT TERM

# 8088 unless something answers there; then the OS picks a free port.
port=8088
if (exec 3<>/dev/tcp/127.0.0.1/8088) 2>/dev/null; then
    port=0
fi
"$server" --port "$port" --db "$logs/devserver.db" --demo-event >"$logs/devserver.log" 2>&1 &
pids+=($!)
address=
for _ in $(seq 100); do
    address=$(sed -n 's/^listening on \(.*\)$/\1/p' "$logs/devserver.log" | head -n 1)
    [ -n "$address" ] && break
    if ! kill -0 "${pids[0]}" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$address" ]; then
    cat "$logs/devserver.log" >&2
    echo "run.sh: the development server did not start" >&2
    exit 1
fi
echo "Development server with the demo event on $address (log: $logs/devserver.log)"

if [ "${NORVANE_WEB:-0}" = 1 ]; then
    scripts/web.sh
    # shellcheck disable=SC2086
    scripts/web-serve.sh --server "$address" ${NORVANE_WEB_OPTIONS:-}
    exit 0
fi

if [ -n "${DISPLAY:-}" ] && [ "${NORVANE_HEADLESS:-0}" != 1 ] &&
    [ -e build/default/engine/desktop/libnorvane_desktop.a ]; then
    echo "Opening the game; close its window to stop."
    "$client" --server "$address" || true
    exit 0
fi

# One autoplay client in the background: its lines go to the terminal with
# its name in front and to $logs/<name>.out, its log to $logs/<name>.log, its
# exit status to $logs/<name>.status.
players=()
play() {
    local name=$1
    shift
    rm -f "$logs/$name.status"
    (
        status=0
        "$client" --autoplay --name "$name" --server "$address" --time-limit 900 "$@" \
            2>"$logs/$name.log" &
        echo $! >"$logs/$name.pid"
        wait $! || status=$?
        echo "$status" >"$logs/$name.status"
    ) | tee "$logs/$name.out" | sed -u "s/^/  [$name] /" &
    players+=($!)
}

group="Demo group $(date +%H:%M:%S)"
echo "A whole group game without a display: Ann creates \"$group\", Ben, Cat and Dan join."
play Ann --create "$group" --wait-for 4
key=
for _ in $(seq 300); do
    key=$(sed -n 's/^autoplay: group ".*" key \([A-Z0-9]*\)$/\1/p' "$logs/Ann.out" 2>/dev/null |
        head -n 1)
    [ -n "$key" ] && break
    [ -e "$logs/Ann.status" ] && break
    sleep 0.1
done
if [ -z "$key" ]; then
    echo "run.sh: Ann did not get a group (log: $logs/Ann.log)" >&2
    exit 1
fi
for name in Ben Cat Dan; do
    play "$name" --group-key "$key"
done
for pid in "${players[@]}"; do
    wait "$pid" || true
done

failed=0
for name in Ann Ben Cat Dan; do
    if [ "$(cat "$logs/$name.status" 2>/dev/null)" != 0 ]; then
        echo "run.sh: $name did not finish (log: $logs/$name.log)" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1
echo "The group's results, as every player's results screen shows them:"
sed -n 's/^autoplay: \(group time\|removed targets\|high scores\): /  \1: /p' "$logs/Ann.out"
