#!/usr/bin/env bash
# Installs the Debian packages that are missing for playing (`play`) or for
# building and running every test (`test`). Runs apt-get as root or via sudo.
set -euo pipefail

mode="${1:-play}"
packages=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libpng-dev libfontconfig-dev
          fonts-ipafont-gothic)
if [ "$mode" = test ]; then
  packages+=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick fontconfig python3-xlib
             python3-pil dpkg-dev lintian desktop-file-utils appstream man-db)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"
