#!/bin/bash
# The Debian package: built by tools/make_deb.sh, laid out as Debian expects,
# depending on the libraries the binary links and on the font, and free of
# lintian errors.
# Usage: package.sh GAME REPLAY SOURCE_DIR
set -u
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
need dpkg-deb dpkg-shlibdeps lintian cpack

"$source_dir/tools/make_deb.sh" "$e2e_work/out" >"$e2e_work/build.log" 2>&1 ||
    fail "tools/make_deb.sh failed: $(tail -n 20 "$e2e_work/build.log")"
version=$(sed -n 's/^project(Vantrelle VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb="$e2e_work/out/vantrelle_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$e2e_work/out")"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$e2e_work/files"
for path in /usr/games/vantrelle /usr/share/applications/vantrelle.desktop \
            /usr/share/icons/hicolor/64x64/apps/vantrelle.png \
            /usr/share/icons/hicolor/256x256/apps/vantrelle.png \
            /usr/share/man/man6/vantrelle.6.gz \
            /usr/share/metainfo/io.github.vantrelle.Vantrelle.metainfo.xml \
            /usr/share/doc/vantrelle/copyright /usr/share/doc/vantrelle/changelog.gz; do
    grep -qx "$path" "$e2e_work/files" || fail "$path is not in the package"
done
pictures=$(grep -c '^/usr/share/vantrelle/Media/Graphic/[A-Za-z]*\.png$' "$e2e_work/files")
[ "$pictures" = 9 ] || fail "$pictures pictures under /usr/share/vantrelle/Media/Graphic, not 9"
strays=$(grep -v -e '/$' -e '^/usr/games/vantrelle$' -e '^/usr/share/' "$e2e_work/files")
[ -z "$strays" ] || fail "files outside /usr/games and /usr/share: $strays"

depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-ipafont-gothic libsdl2-2.0-0 libsdl2-ttf-2.0-0 libpng16-16 libfontconfig1 libc6; do
    echo "$depends" | grep -Eq "(^|, )$package( |,|$)" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "no long description"

# The packaged command runs, and finds its pictures from /usr/games.
dpkg-deb -x "$deb" "$e2e_work/root" || fail "dpkg-deb -x failed"
[ "$("$e2e_work/root/usr/games/vantrelle" --version)" = "vantrelle $version" ] ||
    fail "the packaged command does not run: $("$e2e_work/root/usr/games/vantrelle" --version 2>&1)"
[ -d "$e2e_work/root/usr/games/../share/vantrelle/Media/Graphic" ] ||
    fail "the pictures are not where the command looks for them"

lintian "$deb" >"$e2e_work/lintian" 2>&1
grep -q '^E: ' "$e2e_work/lintian" && fail "lintian errors: $(grep '^E: ' "$e2e_work/lintian")"
echo "$e2e_name: ok"
exit 0
