#!/usr/bin/env bash
# Installs the Debian packages that are missing for playing (`play`), for
# cross-building the Windows game (`windows`) or for building and running
# every test (`test`). Runs apt-get as root or via sudo; without either, says
# what is missing and the command an administrator runs.
set -euo pipefail

mode="${1:-play}"
packages=(g++ cmake make pkg-config python3 libsdl2-dev libsdl2-ttf-dev libpng-dev libfontconfig-dev
          fonts-ipafont-gothic)
if [ "$mode" = windows ] || [ "$mode" = test ]; then
  # The cross-built Windows game and its tests under wine.
  packages+=(g++-mingw-w64-x86-64 wine wine64 googletest zip nsis python3 xvfb xdotool x11-utils
             imagemagick python3-xlib)
fi
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick fontconfig python3-xlib
             python3-pil dpkg-dev lintian desktop-file-utils appstream man-db)
  # The world table's server and its tests: a throwaway PostgreSQL cluster,
  # sqlite3 for the backups the README tells operators to take, nginx in
  # front of it, its systemd unit checked by systemd-analyze.
  packages+=(libmicrohttpd-dev libsqlite3-dev libpq-dev postgresql postgresql-client sqlite3 nginx
             systemd iproute2)
  # Sanitizer build, libFuzzer, static checks (tools/check/reliability.sh).
  packages+=(clang-14 libclang-rt-14-dev llvm-14 clang-tidy-14 cppcheck)
  # The compiler cache every test build shares (tools/build/compiler_cache.sh).
  packages+=(ccache)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Neither root nor sudo is at hand to install them. An administrator runs:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi

# apt's unpacking lines are kept for when something goes wrong.
log=$(mktemp "${TMPDIR:-/tmp}/vantrelle-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
echo "Installing ${#missing[@]} Debian package(s): ${missing[*]}"
if ! { "${as_root[@]}" apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq \
         --no-install-recommends "${missing[@]}"; } </dev/null >"$log" 2>&1; then
  cat "$log" >&2
  echo "Installing the packages failed (apt-get's output above)." >&2
  exit 1
fi
