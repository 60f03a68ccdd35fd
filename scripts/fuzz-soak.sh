#!/usr/bin/env bash
# The long fuzz run: every libFuzzer target of the `fuzz` preset for at least
# FUZZ_RUNS executions (default ten million), spread over FUZZ_JOBS parallel
# jobs (default: the number of cores), each starting from the checked-in seed
# corpus with the target's dictionary. Prints one line per target: executions,
# wall time, executions per second and the outcome. New inputs go to a scratch
# corpus, failing inputs and the job logs to the build tree; any finding fails
# the script.
#   FUZZ_RUNS   executions per target (default 10000000)
#   FUZZ_JOBS   parallel jobs per target (default nproc)
#   FUZZ_TARGETS  space-separated subset of the targets (default: all four)
#   BUILD_DIR   another build directory of the `fuzz` preset (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build_dir="${BUILD_DIR:-build/fuzz}"
runs="${FUZZ_RUNS:-10000000}"
jobs="${FUZZ_JOBS:-$(nproc)}"
source scripts/fuzz-targets.sh
read -r -a targets <<<"${FUZZ_TARGETS:-${all_targets[*]}}"

"$root/scripts/install-deps.sh"
cmake --preset fuzz -B "$build_dir" -DNORVANE_WERROR=ON >/dev/null
cmake --build "$build_dir" --target "${targets[@]}" >/dev/null
build_dir="$(cd "$build_dir" && pwd)"

runs_per_job=$(((runs + jobs - 1) / jobs))
status=0
printf '%-30s %12s %9s %10s  %s\n' target executions seconds exec/s outcome
for target in "${targets[@]}"; do
    logs="$build_dir/fuzz-soak/$target"
    scratch="$build_dir/fuzz-scratch/$target"
    rm -rf "$logs"
    mkdir -p "$logs" "$scratch" "$build_dir/fuzz-artifacts"
    started=$(date +%s.%N)
    outcome=clean
    # libFuzzer writes each job's log (fuzz-N.log) to the working directory.
    if ! (cd "$logs" && "$build_dir/fuzz/$target" -jobs="$jobs" -workers="$jobs" \
        -runs="$runs_per_job" -timeout=10 -dict="$root/fuzz/${dictionaries[$target]}" \
        -print_final_stats=1 -artifact_prefix="$build_dir/fuzz-artifacts/$target-" \
        "$scratch" "$root/fuzz/corpus/${corpora[$target]}" >/dev/null 2>&1); then
        outcome="FINDING (see $logs)"
        status=1
    fi
    finished=$(date +%s.%N)
    executed=$(cat "$logs"/fuzz-*.log | awk '/stat::number_of_executed_units/ {sum += $2} END {print sum + 0}')
    awk -v t="$target" -v n="$executed" -v a="$started" -v b="$finished" -v o="$outcome" \
        'BEGIN {s = b - a; printf "%-30s %12d %9.0f %10.0f  %s\n", t, n, s, n / s, o}'
done
exit "$status"
