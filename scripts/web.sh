#!/usr/bin/env bash
# The browser build: builds the page's libraries (once), then the page into
# build/web/page. `scripts/web.sh serve` also starts the development server
# and the WebSocket bridge that serves the page (see scripts/web-serve.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
"$ROOT/scripts/web-deps.sh" >/dev/null
export NODE_PATH=/usr/share/nodejs
[ -f build/web/build.ninja ] || cmake --preset web >/dev/null
cmake --build --preset web -j "${NORVANE_JOBS:-$(nproc)}"
echo "web: the page is in $ROOT/build/web/page"
if [ "${1:-}" = "serve" ]; then
    shift
    exec "$ROOT/scripts/web-serve.sh" "$@"
fi
