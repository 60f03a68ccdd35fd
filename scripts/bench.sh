#!/usr/bin/env bash
# Builds the benchmarks of the `default` preset (RelWithDebInfo) and runs them
# all, one table per program: codec_bench (CPU time per round, bytes/s,
# packets/s, the ratio to memcpy of the same bytes in the same run, allocations
# per packet; beside the codec, the same packets through Protocol Buffers and
# FlatBuffers), dispatch_bench (ns/packet from the enqueue to the listener,
# ns per handler-list raise),
# loopback_bench (ns/round_trip and raw_ratio to a raw-socket ping-pong),
# devserver_load_bench (echo p50/p99 and server CPU, 1,000 bots, one core),
# frame_bench (CPU time and allocations per frame of the headless game scene,
# rows destroyed per second)
# and, where the desktop backend is built, window_bench (the window's CPU share
# and CPU per frame on Xvfb at home, in the waiting room and in a run),
# then one table of the figures against their targets, and where the page is
# built, its figures in headless chromium (bench/web/page-bench.mjs), with the codec's ratios
# to its peers in packets/s (bench_summary, from each program's JSON results,
# kept in <build dir>/bench-results/; the median where a row ran several
# repetitions). On a shared machine, read the instruction counts beside the
# times (README, Benchmarks).
# Arguments go to every benchmark binary, e.g.
#   scripts/bench.sh --benchmark_filter=Decode --benchmark_repetitions=5
# BUILD_DIR picks another build directory of the same preset.
# NORVANE_BENCH_SMOKE=1 is the smoke run that scripts/test.sh makes: every row
# once, with short windows, its results in <build dir>/bench-smoke/ and not
# judged; it fails when a program or a row fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build/default}"
"$PWD/scripts/install-deps.sh"
cmake --preset default -B "$build_dir" -DNORVANE_WERROR=ON -DNORVANE_BUILD_BENCH=ON >/dev/null
benchmarks=(codec_bench dispatch_bench loopback_bench devserver_load_bench frame_bench)
if cmake --build "$build_dir" --target help | grep -q '^window_bench:'; then
    benchmarks+=(window_bench)
fi
cmake --build "$build_dir" --target "${benchmarks[@]}" bench_summary >/dev/null
results="$build_dir/bench-results"
smoke=()
if [ -n "${NORVANE_BENCH_SMOKE:-}" ]; then
    results="$build_dir/bench-smoke"
    smoke=(--benchmark_min_time=0.000000001)
fi
rm -rf "$results"
mkdir -p "$results"
for benchmark in "${benchmarks[@]}"; do
    run=(env NORVANE_BINARY_DIR="$(cd "$build_dir" && pwd)" "$build_dir/bench/$benchmark"
        --benchmark_out="$results/$benchmark.json" --benchmark_out_format=json "${smoke[@]}" "$@")
    if [ ${#smoke[@]} -eq 0 ]; then
        "${run[@]}"
    elif ! "${run[@]}" >"$results/$benchmark.txt" 2>&1; then
        cat "$results/$benchmark.txt"
        echo "bench smoke: $benchmark failed" >&2
        exit 1
    fi
done
if [ ${#smoke[@]} -eq 0 ]; then
    "$build_dir/bench/bench_summary" "$results"/*.json
    # The page's figures (download size, first frame, time per frame in headless
    # chromium), where the browser build has been made (scripts/web.sh).
    if [ -f build/web/page/norvane.js ] && command -v chromium >/dev/null; then
        (cd tests/web && [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error)
        NORVANE_BUILD_DIR="$(cd "$build_dir" && pwd)" node bench/web/page-bench.mjs
    fi
else
    # Only whether every row ran: a row that failed is named on stderr.
    "$build_dir/bench/bench_summary" "$results"/*.json >/dev/null
    echo "bench smoke: every row of ${benchmarks[*]} ran"
fi
