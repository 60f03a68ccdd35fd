#!/usr/bin/env bash
# Serves the page (build/web/page) and bridges its WebSocket to the
# development server, both through websockify on one port: the page's own
# address is the bridge's. Starts the development server with the demo event
# unless --server HOST:PORT names a running one.
#
#   scripts/web-serve.sh [--port 8080] [--bind 127.0.0.1] [--tls] [--server HOST:PORT]
#
# --tls serves HTTPS and WSS with a self-signed certificate for the bound
# address (made once with OpenSSL under build/web/tls), which phones on the
# LAN need for the camera and WebXR; bind the computer's LAN address then.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
port=8080
bind=127.0.0.1
tls=false
server=""
while [ $# -gt 0 ]; do
    case "$1" in
    --port) port="$2"; shift 2 ;;
    --bind) bind="$2"; shift 2 ;;
    --tls) tls=true; shift ;;
    --server) server="$2"; shift 2 ;;
    *) echo "web-serve: unknown option $1" >&2; exit 2 ;;
    esac
done
page="$ROOT/build/web/page"
[ -f "$page/norvane.js" ] || { echo "web-serve: no page; run scripts/web.sh first" >&2; exit 1; }
logs="$ROOT/build/web/run"
mkdir -p "$logs"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

if [ -z "$server" ]; then
    devserver="$ROOT/build/default/apps/norvane-devserver/norvane-devserver"
    [ -x "$devserver" ] || "$ROOT/scripts/build.sh" default >/dev/null
    "$devserver" --port 0 --db "$logs/devserver.db" --demo-event >"$logs/devserver.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        server=$(sed -n 's/^listening on \(.*\)$/\1/p' "$logs/devserver.log" | head -n 1)
        [ -n "$server" ] && break
        sleep 0.1
    done
    [ -n "$server" ] || { cat "$logs/devserver.log" >&2; exit 1; }
    echo "Development server with the demo event on $server (log: $logs/devserver.log)"
fi

options=(--web "$page")
# Pings every 20 s keep the phone's line from idling out in routers; the
# server side drops a member whose line is dead by its own time-outs.
options+=(--heartbeat 20)
scheme=http
if $tls; then
    tlsDir="$ROOT/build/web/tls"
    mkdir -p "$tlsDir"
    if [ ! -f "$tlsDir/$bind.pem" ]; then
        if [[ "$bind" =~ ^[0-9.]+$ ]]; then san="IP:$bind"; else san="DNS:$bind"; fi
        openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=$bind" \
            -addext "subjectAltName=$san,DNS:localhost,IP:127.0.0.1" \
            -keyout "$tlsDir/$bind.key" -out "$tlsDir/$bind.pem" 2>/dev/null
        chmod 600 "$tlsDir/$bind.key"
    fi
    options+=(--cert "$tlsDir/$bind.pem" --key "$tlsDir/$bind.key" --ssl-only)
    scheme=https
fi
echo "The page: $scheme://$bind:$port/   (Ctrl+C stops)"
websockify "${options[@]}" "$bind:$port" "$server" >"$logs/websockify.log" 2>&1 &
pids+=($!)
wait "${pids[-1]}"
