#!/usr/bin/env bash
# Renders the windows to PNG at scale 1 and 2 into docs/screenshots/ (or the folder given), for a
# look by eye: every caption and text whole and in its place. The open dialog and the folder
# browser are rendered under a C and a Russian locale, in the home folder of a made-up user.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-docs/screenshots}
build=${BUILD_DIR:-build/screenshots}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target klovix_screenshots -j "$(nproc)"

# A home folder with the places of the dialogs' side panel and a small web site to copy from,
# every file dated alike so that the pictures do not change from run to run.
home=${TMPDIR:-/tmp}/klovix-screenshots/anna
rm -rf "$home"
site="$home/Сайт"
mkdir -p "$home/Рабочий стол/Сайт" "$home/Рабочий стол/Черновики" "$home/Документы" \
    "$home/Загрузки" "$site/картинки" "$home/.config"
head -c 51500 /dev/zero >"$site/ds.htm"
for page in index about contacts; do
    echo "<html><body>$page</body></html>" >"$site/$page.htm"
done
printf 'index.htm\r\nabout.htm\r\ncontacts.htm\r\n' >"$site/страницы.lst"
echo "Что осталось сделать" >"$site/заметки.txt"
cat >"$home/.config/user-dirs.dirs" <<'DIRS'
XDG_DESKTOP_DIR="$HOME/Рабочий стол"
XDG_DOCUMENTS_DIR="$HOME/Документы"
XDG_DOWNLOAD_DIR="$HOME/Загрузки"
DIRS
find "$home" -exec touch -h -d '2026-12-13 01:08' {} +

# A screen as large as a desktop's: Qt's headless one is 800 x 600, too small for the dialogs.
screen=$home/../screen.json
echo '{"screens": [{"name": "shots", "x": 0, "y": 0, "width": 3840, "height": 2160}]}' >"$screen"
export QT_QPA_PLATFORM=offscreen:configfile=$screen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
export HOME=$home XDG_CONFIG_HOME=$home/.config
unset LANGUAGE LC_MESSAGES LC_TIME LC_NUMERIC
for locale in C.UTF-8 ru_RU.UTF-8; do
    for scale in 1 2; do
        LANG=$locale LC_ALL=$locale QT_SCALE_FACTOR=$scale \
            "$build/tests/about/klovix_screenshots" "$out" "$site"
    done
done
