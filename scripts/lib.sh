# shellcheck shell=bash
# What the scripts share; sourced by them, never run on its own.

# Prints the Debian packages among the arguments that are not installed, one a line.
missing_packages() {
    local package status
    for package in "$@"; do
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [[ "$status" == "install ok installed" ]] || echo "$package"
    done
}
