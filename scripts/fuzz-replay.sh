#!/usr/bin/env bash
# Builds the libFuzzer targets of the `fuzz` preset (clang, ASan + UBSan), replays
# every input of each checked-in seed corpus once, then fuzzes each target for a
# short fixed time with its dictionary. Any crash, leak, hang or sanitizer report
# fails the script; the input that caused it is kept under the build tree
# (fuzz-artifacts/). New inputs of the short runs go to a scratch corpus under
# the build tree, so the seed corpora stay as checked in.
#   FUZZ_SECONDS  time per target for the short runs (default 20)
#   BUILD_DIR     another build directory of the `fuzz` preset (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build/fuzz}"
seconds="${FUZZ_SECONDS:-20}"
source scripts/fuzz-targets.sh
targets=("${all_targets[@]}")

"$PWD/scripts/install-deps.sh"
cmake --preset fuzz -B "$build_dir" -DNORVANE_WERROR=ON >/dev/null
cmake --build "$build_dir" --target "${targets[@]}"

artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
    binary="$build_dir/fuzz/$target"
    seeds="fuzz/corpus/${corpora[$target]}"
    scratch="$build_dir/fuzz-scratch/$target"
    mkdir -p "$scratch"
    echo "== $target: replay $seeds"
    "$binary" -runs=0 -timeout=10 -artifact_prefix="$artifacts/$target-" "$seeds"
    echo "== $target: fuzz ${seconds} s"
    # The scratch corpus comes first: libFuzzer writes new inputs to the first folder.
    "$binary" -max_total_time="$seconds" -timeout=10 -dict="fuzz/${dictionaries[$target]}" \
        -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$scratch" "$seeds"
done
