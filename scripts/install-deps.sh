#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Klovix need, and only
# those that are missing. Uses sudo when not run as root.
set -euo pipefail

# qt6-tools-dev and qt6-l10n-tools build the program's translation file (lrelease);
# desktop-file-utils and appstream validate the menu entry and the software-centre metadata;
# dbus-daemon runs the private session bus of the desktop-shell tests.
packages=(cmake g++ make ninja-build clang-format qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
          desktop-file-utils appstream xvfb xauth x11-utils dbus-daemon)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
