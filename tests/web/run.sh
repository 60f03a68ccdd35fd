#!/usr/bin/env bash
# The real-browser suite: every tests/web/*.test.mjs, two files per core at
# most (each starts its own development server, bridge and chromium on ports
# the OS picks, so they do not share anything). TEST_JOBS overrides the count. Needs the page (scripts/web.sh) and the default build's server and
# client (scripts/build.sh default). Usage: tests/web/run.sh [test files]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
cd "$HERE"
# playwright-core drives Debian's chromium; it never downloads a browser.
# iwer and @iwer/sem emulate the AR phone (xr/phoneAR.mjs).
if [ ! -d node_modules/playwright-core ] || [ ! -d node_modules/iwer ] || [ ! -d node_modules/@iwer/sem ]; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
if [ $# -eq 0 ]; then
    set -- ./*.test.mjs ./xr/*.test.mjs
fi
if [ -z "${TEST_JOBS:-}" ]; then
    TEST_JOBS=$(($(nproc) * 2))
    if [ "$TEST_JOBS" -gt "$#" ]; then TEST_JOBS=$#; fi
fi
exec node --test --test-concurrency="$TEST_JOBS" "$@"
