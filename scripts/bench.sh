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

# A slow stick for the wait's figures and the stop of a replacing run: a 1 GiB memory disk that
# nbdkit serves at STICK_PACE bytes a second (4 MB/s, a cheap stick's pace) without bursts, shown
# as a file by nbdfuse, with ext4 on a loop device over it that passes writes straight on in small
# requests, as a stick takes them. Root only; the rows say so where it cannot be had.
stick_args=()
stick_work=
cleanup_stick() {
    [[ -n $stick_work ]] || return 0
    echo 800000000 >"$stick_work/rate.new" && mv "$stick_work/rate.new" "$stick_work/rate"
    umount "$stick_work/mnt" 2>/dev/null || umount -l "$stick_work/mnt" 2>/dev/null || true
    [[ -n ${stick_loop:-} ]] && losetup -d "$stick_loop" 2>/dev/null
    umount "$stick_work/fuse" 2>/dev/null || umount -l "$stick_work/fuse" 2>/dev/null || true
    [[ -f $stick_work/pid ]] && kill "$(cat "$stick_work/pid")" 2>/dev/null
    rm -rf "$stick_work"
}
if [[ $(id -u) -eq 0 ]] && command -v nbdkit >/dev/null && command -v nbdfuse >/dev/null; then
    stick_pace=${STICK_PACE:-4000000}
    stick_work=$(mktemp -d)
    trap cleanup_stick EXIT
    mkdir -p "$stick_work/fuse" "$stick_work/mnt"
    echo $((stick_pace * 8)) >"$stick_work/rate"
    if nbdkit --unix "$stick_work/sock" --pidfile "$stick_work/pid" --filter=rate memory 1G \
            rate=$((stick_pace * 8)) rate-file="$stick_work/rate" burstiness=0.2 &&
        { nbdfuse "$stick_work/fuse/stick.img" --unix "$stick_work/sock" & } &&
        for _ in $(seq 50); do [[ -e $stick_work/fuse/stick.img ]] && break; sleep 0.1; done &&
        stick_loop=$(losetup --find --show --direct-io=on "$stick_work/fuse/stick.img") &&
        echo 256 >"/sys/block/${stick_loop#/dev/}/queue/max_sectors_kb" &&
        echo 4 >"/sys/block/${stick_loop#/dev/}/queue/nr_requests" &&
        echo 800000000 >"$stick_work/rate.new" && mv "$stick_work/rate.new" "$stick_work/rate" &&
        sleep 1 && mkfs.ext4 -q -F "$stick_loop" && mount "$stick_loop" "$stick_work/mnt" &&
        mkdir -p "$stick_work/mnt/bench"; then
        stick_args=(--stick "$stick_work/mnt/bench" --stick-rate-file "$stick_work/rate"
                    --stick-pace "$stick_pace")
    else
        echo "No slow stick: its setup failed; the stick's rows are left out." >&2
    fi
fi

"$build_dir/bench/klovix_bench" --dir "$bench_dir" "${stick_args[@]}" "$@"
