#!/bin/bash
# The installer in a fresh wine prefix, as a player without administrator
# rights runs it: a silent install puts the game in
# %LOCALAPPDATA%\Programs\Vantrelle with the font and its licence, a
# Start-menu shortcut and an entry in Apps; the game started from the
# shortcut plays to the table and keeps score.dat in %APPDATA%\Vantrelle;
# the silent uninstall takes out every file it put in and leaves the scores.
# The setup's pages speak English or Japanese, as Windows does.
# Usage: e2e_installer.sh BUILD_WINDOWS SOURCE_DIR
set -u
build_windows=$(realpath -e "$1") || { echo "e2e_installer: FAIL: no build folder at $1" >&2; exit 1; }
source_dir=$(realpath -e "$2")
. "$source_dir/tests/e2e/lib.bash"
# A prefix no game was ever installed in, thrown away afterwards.
export VANTRELLE_WINEPREFIX="$e2e_work/prefix"
win_name=$e2e_name
. "$source_dir/tests/windows/lib.bash"

need wine
setup="$build_windows/vantrelle-setup.exe"
package="$build_windows/package/vantrelle"
[ -f "$setup" ] || fail "no installer at $setup"
make_wine_prefix
users="$WINEPREFIX/drive_c/users"
user=$(ls "$users" | grep -vx Public | head -n 1)
[ -n "$user" ] || fail "no user folder in the new prefix"
home="$users/$user"
installed="$home/AppData/Local/Programs/Vantrelle"
shortcut="$home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Vantrelle.lnk"
scores="$home/AppData/Roaming/Vantrelle"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrelle'

DISPLAY= wine "$setup" /S || fail "the silent install failed"
wineserver -w
# Every file of the portable game's zip, and the uninstaller: nothing more,
# nothing less.
need unzip
{
    unzip -Z1 "$build_windows/vantrelle-windows.zip" | grep -v '/$' | sed 's|^vantrelle/|./|'
    echo ./uninstall.exe
} | sort >"$e2e_work/expected"
[ -d "$installed" ] || fail "nothing installed in $installed"
(cd "$installed" && find . -type f | sort) >"$e2e_work/got"
cmp -s "$e2e_work/expected" "$e2e_work/got" ||
    fail "installed files differ from the package's: $(diff "$e2e_work/expected" "$e2e_work/got" | head -5)"
for file in vantrelle.exe fonts/ipag.ttf fonts/IPA_Font_License.txt; do
    cmp -s "$package/$file" "$installed/$file" || fail "$file is not the package's"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
DISPLAY= wine reg query "$key" >"$e2e_work/key" 2>&1 || fail "no entry in Apps under $key"
grep -q 'DisplayName.*Vantrelle' "$e2e_work/key" && grep -q 'UninstallString.*uninstall.exe' "$e2e_work/key" ||
    fail "the Apps entry lacks a name or an uninstaller: $(cat "$e2e_work/key")"
[ -e "$scores" ] && fail "$scores made before the game ran"
wineserver -w

# Played through from the shortcut, as the Start menu starts it. `start`
# returns once the shortcut is opened, so the game's end is the end of the
# prefix's session.
link_path='C:\users\'"$user"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs\Vantrelle.lnk'
bash "$source_dir/tests/windows/e2e_game.sh" "$build_windows" "$source_dir" "$scores/score.dat" \
    sh -c 'wine start "$1" && wineserver -w' start "$link_path" ||
    fail "the game started from the shortcut did not play to the table"
[ -e "$installed/score.dat" ] && fail "the installed game wrote score.dat beside itself"
cp "$scores/score.dat" "$e2e_work/score.before"

DISPLAY= wine "$installed/uninstall.exe" /S || fail "the silent uninstall failed"
# The uninstaller runs on from a copy of itself; wait for it.
wineserver -w
[ -e "$installed" ] && fail "left behind: $(cd "$installed" && find . | head -5)"
[ -e "$shortcut" ] && fail "the Start-menu shortcut is left"
DISPLAY= wine reg query "$key" >/dev/null 2>&1 && fail "the Apps entry is left"
cmp -s "$e2e_work/score.before" "$scores/score.dat" || fail "the uninstall touched the scores"
wineserver -w

# The pages speak Windows' display language: wine's locale gives it, English
# under C.UTF-8, Japanese under ja_JP.UTF-8 (wine needs no installed locale
# for that). The folder page's title, text and buttons are read, then the
# setup is closed there, installing nothing.
probe="$build_windows/window_probe.exe"
[ -f "$probe" ] || fail "no $probe (built with --tests)"
version=$(sed -n 's/^project(Vantrelle VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
start_xvfb
for locale in C.UTF-8 ja_JP.UTF-8; do
    if [ "$locale" = C.UTF-8 ]; then
        title="Vantrelle $version setup"
        said=("Setup will install Vantrelle in the following folder." "&Install" "Cancel")
    else
        title="Vantrelle $version セットアップ"
        said=("Vantrelle を以下のフォルダにインストールします。" "インストール(&I)" "キャンセル")
    fi
    LC_ALL=$locale wine "$setup" >/dev/null 2>&1 </dev/null &
    e2e_game_pid=$!
    # Found by its plain start (xdotool's search does not match the
    # Japanese); the whole title goes on with the page's name.
    page=$(timeout 60 xdotool search --sync --name "^Vantrelle $version" | head -n 1)
    [ -n "$page" ] || fail "under $locale: no setup window"
    name=$(xdotool getwindowname "$page")
    [[ $name == "$title:"* ]] || fail "under $locale: the setup is titled '$name', not '$title:...'"
    wine "$probe" text "Vantrelle $version*" 2>&1 </dev/null | tr -d '\r' >"$e2e_work/page.txt"
    for text in "${said[@]}"; do
        grep -qF -- "$text" "$e2e_work/page.txt" ||
            fail "under $locale: the folder page does not say '$text': $(head -c 600 "$e2e_work/page.txt")"
    done
    /usr/bin/python3 "$source_dir/tests/support/xclose.py" "$page" || fail "under $locale: could not close the setup"
    wait_for_exit "$e2e_game_pid" 30
    e2e_game_pid=""
    wineserver -w
done
[ -e "$installed" ] && fail "a setup closed on its first page installed $(cd "$installed" && find . | head -3)"
echo "$e2e_name: ok"
