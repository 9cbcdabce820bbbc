#!/usr/bin/env bash
# Installs what is missing, builds Klovix into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLOVIX_BUILD_TESTS=OFF
cmake --build build --target klovix -j "$(nproc)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "Klovix is a desktop program: start it inside a graphical session." >&2
    exit 1
fi
exec ./build/klovix
