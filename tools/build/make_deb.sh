#!/usr/bin/env bash
# Builds the Debian package vantrelle_<version>_amd64.deb into the folder
# named as the argument (default: build-deb/ in the repository).
# The maintainer, and the homepage and repository when there are any, come
# from the environment (VANTRELLE_MAINTAINER='Name <address>',
# VANTRELLE_HOMEPAGE, VANTRELLE_REPOSITORY) or an existing build's cache.
# The same commit gives the same bytes: file dates are the last commit's
# (SOURCE_DATE_EPOCH), and no build path reaches the binary.
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
out=$(realpath -m "${1:-$root/build-deb}")
cd "$root"
build="$out/build"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || {
        echo "make_deb: no git history to date the files from; set SOURCE_DATE_EPOCH" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH
# Compiled anew every time: a cached object made in another folder must not
# stand in for the build whose bytes the reproducibility check compares.
export CCACHE_DISABLE=1
settings=()
for name in VANTRELLE_MAINTAINER VANTRELLE_HOMEPAGE VANTRELLE_REPOSITORY; do
    [ -n "${!name+set}" ] && settings+=("-D$name=${!name}")
done
# Debian's hardening flags, as a package built by its own tools would get;
# the build and source folders are mapped away so that where it was built
# leaves no trace.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
maps="-ffile-prefix-map=$root=. -ffile-prefix-map=$build=."
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $maps"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
log="$out/configure.log"
mkdir -p "$out"
if ! cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRELLE_DEBIAN=ON \
      -DCMAKE_INSTALL_PREFIX=/usr -DVANTRELLE_TESTS=OFF -DVANTRELLE_BENCH=OFF \
      "${settings[@]}" >"$log" 2>&1; then
    # CMake's own reason on one line, without its frame.
    awk '/^CMake Error/ {on = 1; next} on && (/^$/ || /^Call Stack/) {if (text) exit; next}
         on {sub(/^ +/, ""); text = text (text ? " " : "") $0}
         END {print "make_deb: " (text ? text : "cmake failed, see " FILENAME)}' "$log" >&2
    exit 1
fi
cmake --build "$build" -j2 --target vantrelle debian_docs >/dev/null
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages" "$log"
ls "$out"/vantrelle_*.deb
