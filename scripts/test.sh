#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build (and one short run
# of every benchmark, scripts/bench.sh's smoke run), then the sanitizer
# build (AddressSanitizer + UndefinedBehaviorSanitizer), then the threading
# suites under ThreadSanitizer, then the fuzz corpora replay and short fuzz runs
# (scripts/fuzz-replay.sh), then the browser build and the real-browser suite
# (tests/web: the page in Debian's chromium against the development server
# and the bridge). Pass preset names to run only those suites, e.g.
# `scripts/test.sh default`; `web` is the browser build and its suite (it
# needs the default build's server and bot).
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
isFullRun=false
[ ${#presets[@]} -gt 0 ] || { presets=(default asan web); isFullRun=true; }
# The suites spend most of their time waiting on sockets, child processes and
# timers rather than on the CPU, so four run at once per core (eight on two
# cores), up to sixteen; TEST_JOBS sets another number.
cores="$(nproc)"
testJobs="${TEST_JOBS:-$(( cores * 4 < 16 ? cores * 4 : 16 ))}"
for preset in "${presets[@]}"; do
    echo "== $preset"
    if [ "$preset" = web ]; then
        [ -x build/default/apps/norvane-devserver/norvane-devserver ] || scripts/build.sh default
        scripts/web.sh
        tests/web/run.sh
        continue
    fi
    scripts/build.sh "$preset"
    ctest --preset "$preset" -j "$testJobs" -LE load
    if [ "$preset" = default ]; then
        # Every benchmark once, briefly, so that one that breaks fails here.
        echo "== bench smoke"
        NORVANE_BENCH_SMOKE=1 scripts/bench.sh
    fi
done
if $isFullRun; then
    # The suites where threads meet: the socket threads and the main loop
    # (connection, group), the handler lists (support), and the input latch,
    # the automation port and the settings writer (engine). The development
    # server's I/O threads are not among them: Asio's handlers synchronise with
    # fences that GCC's ThreadSanitizer does not follow (it refuses them with
    # -Wtsan), so its suites run on one and on several I/O threads in the
    # default and asan builds instead.
    echo "== tsan (threading suites)"
    cmake --preset tsan -DNORVANE_WERROR=ON >/dev/null
    cmake --build --preset tsan --target support_tests engine_tests group_tests connection_tests
    ctest --preset tsan -L '^(support|engine|group|connection)$' -j "$testJobs"
    echo "== fuzz"
    scripts/fuzz-replay.sh
fi
