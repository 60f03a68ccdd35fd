#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build, then the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer). Pass preset names to
# choose others, e.g. `scripts/test.sh default`.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan)
for preset in "${presets[@]}"; do
    echo "== $preset"
    scripts/build.sh "$preset"
    ctest --preset "$preset" -j "$(nproc)"
done
