#!/usr/bin/env bash
# Builds the copy benchmark in Release and runs it: the copy run with the real Linux file
# operations (and the same file operations on two threads) against a bare copy_file_range loop,
# tee, a cp loop and the open+close floor, on the same disk as the repository; then the first
# progress report and the cancel latency of a 2 GiB copy. Prints a table of times and the goals,
# each marked met or not met. bench/README.md tells what it measures and what it measured here.
#
#   scripts/bench.sh                 # everything, 11 measured runs each after a warm-up
#   scripts/bench.sh --runs 3 --only W1,W1o,large --no-memory
#
# BUILD_DIR (default build/bench) is where it builds; BENCH_DIR (default the build folder) is
# where the workloads are written, so point it at the disk you want to measure. Needs about
# 8 GiB free there (5 GiB for the 20 x 256 MiB workload, 2 GiB for the large source). Exits 1
# when a goal of the engine is not met.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build/bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLOVIX_BUILD_BENCH=ON \
    -DKLOVIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target klovix_bench -j 2

bench_dir=${BENCH_DIR:-$build_dir}
mkdir -p "$bench_dir"
exec "$build_dir/bench/klovix_bench" --dir "$bench_dir" "$@"
