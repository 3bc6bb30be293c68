#!/bin/bash
# The Debian package: built by tools/build/make_deb.sh, laid out as Debian expects,
# depending on the libraries the binary links and on the font, with the
# maintainer and homepage the packager set (and refused without a
# maintainer), the licence as Debian wants it, free of lintian errors and
# warnings, and the same bytes when built again in another folder.
# Usage: package.sh GAME REPLAY SOURCE_DIR
set -u
source_dir=$(realpath -e "$3")
. "$(dirname "$0")/lib.bash"
need dpkg-deb dpkg-shlibdeps lintian cpack

# No maintainer set: refused, in one line that names the setting.
(unset VANTRELLE_MAINTAINER; "$source_dir/tools/build/make_deb.sh" "$e2e_work/unset") \
    >"$e2e_work/unset.out" 2>"$e2e_work/unset.err"
status=$?
[ "$status" != 0 ] || fail "built a package with no maintainer set"
[ "$(cat "$e2e_work/unset.err")" = "make_deb: The package needs its maintainer: set VANTRELLE_MAINTAINER to 'Name <address>' (now ''), see README.md" ] ||
    fail "without a maintainer: $(cat "$e2e_work/unset.err")"
ls "$e2e_work"/unset/*.deb >/dev/null 2>&1 && fail "a package was left behind without a maintainer"

# A packager's settings; ".invalid" is reserved never to be an address.
export VANTRELLE_MAINTAINER="Package Test <package-test@vantrelle.invalid>"
export VANTRELLE_HOMEPAGE="https://vantrelle.invalid/"
for build in out again; do
    "$source_dir/tools/build/make_deb.sh" "$e2e_work/$build" >"$e2e_work/build.log" 2>&1 ||
        fail "tools/build/make_deb.sh failed: $(tail -n 20 "$e2e_work/build.log")"
done
version=$(sed -n 's/^project(Vantrelle VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb="$e2e_work/out/vantrelle_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$e2e_work/out")"
cmp "$deb" "$e2e_work/again/$(basename "$deb")" >"$e2e_work/cmp" 2>&1 ||
    fail "built twice, the packages differ: $(cat "$e2e_work/cmp")"
# Dated by the last commit, not by the checkout or the build.
epoch=$(git -C "$source_dir" log -1 --format=%ct)
dates=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)
[ "$dates" = "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ] ||
    fail "the files are not dated by the last commit ($epoch): $dates"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$e2e_work/files"
app_id=invalid.vantrelle.vantrelle
for path in /usr/games/vantrelle /usr/share/applications/$app_id.desktop \
            /usr/share/icons/hicolor/16x16/apps/vantrelle.png \
            /usr/share/icons/hicolor/24x24/apps/vantrelle.png \
            /usr/share/icons/hicolor/32x32/apps/vantrelle.png \
            /usr/share/icons/hicolor/48x48/apps/vantrelle.png \
            /usr/share/icons/hicolor/64x64/apps/vantrelle.png \
            /usr/share/icons/hicolor/128x128/apps/vantrelle.png \
            /usr/share/icons/hicolor/256x256/apps/vantrelle.png \
            /usr/share/icons/hicolor/scalable/apps/vantrelle.svg \
            /usr/share/man/man6/vantrelle.6.gz \
            /usr/share/metainfo/$app_id.metainfo.xml \
            /usr/share/doc/vantrelle/copyright /usr/share/doc/vantrelle/changelog.gz; do
    grep -qx "$path" "$e2e_work/files" || fail "$path is not in the package"
done
pictures=$(sed -n 's|^/usr/share/vantrelle/Media/Graphic/\([^/]*\.png\)$|\1|p' "$e2e_work/files" |
           sort | tr '\n' ' ')
expected=$(cd "$source_dir/Media/Graphic" && ls *.png | sort | tr '\n' ' ')
[ "$pictures" = "$expected" ] || fail "pictures in the package: $pictures; expected: $expected"
case " $pictures " in *" Select_en.png "*) ;; *) fail "no English build-choice picture" ;; esac
strays=$(grep -v -e '/$' -e '^/usr/games/vantrelle$' -e '^/usr/share/' "$e2e_work/files")
[ -z "$strays" ] || fail "files outside /usr/games and /usr/share: $strays"

depends=$(dpkg-deb -f "$deb" Depends)
for package in fonts-ipafont-gothic libsdl2-2.0-0 libsdl2-ttf-2.0-0 libpng16-16 libfontconfig1 libc6; do
    echo "$depends" | grep -Eq "(^|, )$package( |,|$)" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "no long description"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$VANTRELLE_MAINTAINER" ] ||
    fail "the maintainer is $(dpkg-deb -f "$deb" Maintainer), not the one set"
[ "$(dpkg-deb -f "$deb" Homepage)" = "$VANTRELLE_HOMEPAGE" ] ||
    fail "the homepage is '$(dpkg-deb -f "$deb" Homepage)', not the one set"

# The packaged command runs, and finds its pictures from /usr/games.
dpkg-deb -x "$deb" "$e2e_work/root" || fail "dpkg-deb -x failed"
[ "$("$e2e_work/root/usr/games/vantrelle" --version)" = "vantrelle $version" ] ||
    fail "the packaged command does not run: $("$e2e_work/root/usr/games/vantrelle" --version 2>&1)"
[ -d "$e2e_work/root/usr/games/../share/vantrelle/Media/Graphic" ] ||
    fail "the pictures are not where the command looks for them"

# The licence as Debian wants it: the machine-readable copyright file.
cmp -s "$e2e_work/root/usr/share/doc/vantrelle/copyright" "$source_dir/data/copyright" ||
    fail "/usr/share/doc/vantrelle/copyright is not data/copyright"
zcat "$e2e_work/root/usr/share/doc/vantrelle/changelog.gz" | grep -qF -- " -- $VANTRELLE_MAINTAINER  " ||
    fail "the changelog is not signed by the maintainer set"
zcat "$e2e_work/root/usr/share/man/man6/vantrelle.6.gz" | grep -q '^\.IR /usr/games/vantrelle ' ||
    fail "the manual page does not give /usr/games/vantrelle"
grep -q "<url type=\"homepage\">$VANTRELLE_HOMEPAGE</url>" \
    "$e2e_work/root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo lacks the homepage set"

lintian "$deb" >"$e2e_work/lintian" 2>&1
grep -E '^(E|W): ' "$e2e_work/lintian" && fail "lintian errors or warnings: $(grep -E '^(E|W): ' "$e2e_work/lintian")"
echo "$e2e_name: ok"
exit 0
