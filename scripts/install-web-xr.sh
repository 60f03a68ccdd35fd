#!/usr/bin/env bash
# Installs the npm packages of the emulated phone AR device (tests/web/xr):
# the WebXR emulation runtime, its room module and playwright-core, at the
# versions of the lock file. Chromium itself is Debian's (install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/../tests/web/xr"
if [ -d node_modules/iwer ] && [ -d node_modules/@iwer/sem ] && [ -d node_modules/playwright-core ]; then
    exit 0
fi
npm ci --no-audit --no-fund
