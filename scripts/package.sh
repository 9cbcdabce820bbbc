#!/usr/bin/env bash
# Builds the Debian package the Debian way, with dpkg-buildpackage and debhelper, and writes
# klovix_<version>_<arch>.deb into build/package/, beside the source package and the build's
# record. Installs the missing build dependencies first (through sudo when not run as root).
#
#   scripts/package.sh
#   sudo apt-get install ./build/package/klovix_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive

updated=
apt_install() {
    [[ -n $updated ]] || "${sudo[@]}" apt-get update -qq
    updated=yes
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$@"
}

# The packaging tools, then what debian/control asks for to build.
mapfile -t tools < <(missing_packages dpkg-dev build-essential)
if [[ ${#tools[@]} -gt 0 ]]; then
    echo "Installing: ${tools[*]}"
    apt_install "${tools[@]}"
fi
if ! dpkg-checkbuilddeps 2>/dev/null; then
    [[ -n $updated ]] || "${sudo[@]}" apt-get update -qq
    updated=yes
    "${sudo[@]}" apt-get build-dep -y -qq --no-install-recommends ./
fi

# The package is built from a copy of the project's files, so that neither the build nor the
# files that dpkg-buildpackage writes beside the source land in the working tree.
out=build/package
version=$(dpkg-parsechangelog -S Version)
source_dir=$out/klovix-$version
rm -rf "$out"
mkdir -p "$source_dir"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -co --exclude-standard | while IFS= read -r file; do
        [[ -e $file ]] && printf '%s\0' "$file"
    done | tar --null -T - -cf - | tar -C "$source_dir" -xf -
else
    tar --exclude=./build -cf - . | tar -C "$source_dir" -xf -
fi

jobs=${JOBS:-$(nproc)}
(cd "$source_dir" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" \
    dpkg-buildpackage --unsigned-source --unsigned-changes --sanitize-env)
rm -rf "$source_dir"
ls "$out"/klovix_"${version}"_*.deb
