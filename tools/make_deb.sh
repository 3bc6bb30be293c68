#!/usr/bin/env bash
# Builds the Debian package vantrelle_<version>_amd64.deb into the folder
# named as the argument (default: build-deb/ in the repository).
set -euo pipefail
root=$(realpath "$(dirname "$0")/..")
out=$(realpath -m "${1:-$root/build-deb}")
cd "$root"
build="$out/build"
# Debian's hardening flags, as a package built by its own tools would get.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRELLE_DEBIAN=ON \
      -DVANTRELLE_TESTS=OFF -DVANTRELLE_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantrelle debian_docs >/dev/null
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/vantrelle_*.deb
