#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it (tests/package/check-package.sh):
# lintian, the files it holds, and the packaged program starting and ending cleanly. Installs
# what is missing. A step of its own beside scripts/test.sh, since the package build compiles
# the program once more.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

scripts/package.sh
if [[ -n $(missing_packages lintian) ]]; then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Installing: lintian"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends lintian
fi
tests/package/check-package.sh build/package
