#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Klovix need, and only
# those that are missing. Uses sudo when not run as root.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"

# qt6-tools-dev and qt6-l10n-tools build the program's translation file (lrelease);
# desktop-file-utils and appstream validate the menu entry and the software-centre metadata;
# e2fsprogs and mount give the tests a file system of their own on a loop device, exfatprogs and
# exfat-fuse an exFAT one like a stick's (names that differ in case are one name there), and
# btrfs-progs a btrfs one (its files are numbered apart from its device); nbdkit and libnbd-bin
# (nbdfuse) make a slow stick that fails on demand, and nbdkit-plugin-python a counterfeit one that
# keeps less than it says;
# dbus-daemon runs the private session bus of the desktop-shell tests; openbox, wmctrl and xdotool
# are the window manager under Xvfb that closes the main window during a run, and click and type
# there, in tests/window/tst_closebox.cpp; at-spi2-core's bus launcher gives those tests the
# accessibility bus that a screen reader listens on.
packages=(cmake g++ make ninja-build clang-format e2fsprogs mount exfatprogs exfat-fuse btrfs-progs nbdkit libnbd-bin nbdkit-plugin-python qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
          desktop-file-utils appstream xvfb xauth x11-utils dbus-daemon openbox wmctrl xdotool at-spi2-core)

mapfile -t missing < <(missing_packages "${packages[@]}")
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
