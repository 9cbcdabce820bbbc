#!/usr/bin/env bash
# Checks the built Debian package in the given folder (default build/package): lintian finds no
# error and no warning, the package holds exactly the files listed in files.txt beside this
# script, and the packaged program, unpacked into a scratch folder, starts headless, stays up
# and ends cleanly on SIGTERM, saying nothing. Exits non-zero on the first failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=${1:-build/package}

shopt -s nullglob
debs=("$folder"/klovix_*.deb)
changes=("$folder"/klovix_*.changes)
if [[ ${#debs[@]} -ne 1 || ${#changes[@]} -ne 1 ]]; then
    echo "FAIL: expected one klovix .deb and one .changes in $folder" >&2
    exit 1
fi
deb=${debs[0]}

echo "== lintian"
# Infos stay informational; errors and warnings fail.
lintian --fail-on error,warning --display-info "${changes[0]}"

echo "== the files in the package"
scratch=$(mktemp -d)
program=
cleanup() {
    [[ -z $program ]] || kill "$program" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | LC_ALL=C sort >"$scratch/files"
if ! diff -u <(LC_ALL=C sort "$here/files.txt") "$scratch/files"; then
    echo "FAIL: the package holds other files than files.txt lists (- missing, + not meant)" >&2
    exit 1
fi

echo "== the packaged program"
dpkg-deb -x "$deb" "$scratch/root"
mkdir -m 700 "$scratch/runtime"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$scratch/runtime HOME=$scratch \
    "$scratch/root/usr/bin/klovix" >"$scratch/out" 2>"$scratch/err" &
program=$!
sleep 3
if ! kill -0 "$program" 2>/dev/null; then
    wait "$program" || true
    echo "FAIL: the packaged program did not stay up" >&2
    cat "$scratch/err" >&2
    exit 1
fi
kill -TERM "$program"
status=0
wait "$program" || status=$?
program=
if [[ $status -ne 0 || -s $scratch/out || -s $scratch/err ]]; then
    echo "FAIL: the packaged program ended with status $status" >&2
    cat "$scratch/out" "$scratch/err" >&2
    exit 1
fi
echo "package: 3 passed, 0 failed"
