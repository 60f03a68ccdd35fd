#!/usr/bin/env bash
# Configures and builds one preset (default: "default"). Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
"$PWD/scripts/install-deps.sh"
cmake --preset "$preset" -DNORVANE_WERROR=ON >/dev/null
cmake --build --preset "$preset"
