#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build, then the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer), then the connection
# suite under ThreadSanitizer, then the fuzz corpora replay and short fuzz runs
# (scripts/fuzz-replay.sh). Pass preset names to run only those suites, e.g.
# `scripts/test.sh default`.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
isFullRun=false
[ ${#presets[@]} -gt 0 ] || { presets=(default asan); isFullRun=true; }
for preset in "${presets[@]}"; do
    echo "== $preset"
    scripts/build.sh "$preset"
    ctest --preset "$preset" -j "$(nproc)" -LE load
done
if $isFullRun; then
    # The connection suite is where socket threads meet the main loop.
    echo "== tsan (connection suite)"
    cmake --preset tsan -DNORVANE_WERROR=ON >/dev/null
    cmake --build --preset tsan --target connection_tests
    ctest --preset tsan -L '^connection$' -j "$(nproc)"
    echo "== fuzz"
    scripts/fuzz-replay.sh
fi
