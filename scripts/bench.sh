#!/usr/bin/env bash
# Builds the copy benchmark in Release and runs it: the copy run with the real Linux file
# operations against a bare copy_file_range loop, tee, a cp loop and the open+close floor, on the
# same disk as the repository. Prints a table of times and the goals, each marked met or not met.
#
#   scripts/bench.sh                 # every workload, 5 measured runs each after a warm-up
#   scripts/bench.sh --runs 3 --only W1,W1o --no-memory
#
# BUILD_DIR (default build/bench) is where it builds; BENCH_DIR (default the build folder) is
# where the workloads are written, so point it at the disk you want to measure. Needs about
# 6 GiB free there for the 20 x 256 MiB workload. Exits 1 when a goal is not met.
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
