#!/usr/bin/env bash
# Renders the windows to PNG at scale 1 and 2 into docs/screenshots/ (or the folder given), for a
# look by eye: every caption and text whole and in its place.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/screenshots}
build=build/screenshots

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target klovix_screenshots -j "$(nproc)"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
for scale in 1 2; do
    QT_SCALE_FACTOR=$scale "$build/tests/about/klovix_screenshots" "$out"
done
