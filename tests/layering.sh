#!/bin/bash
# Folders depend one way: each includes only itself and the folders below it.
#   app -> play, scores -> engine -> platform
# play and scores sit side by side: neither includes the other.
# The combat rules take their input as arguments and
#   include nothing of the frame loop or the platform.
# Only platform/ sees a system: no header of SDL, libpng, fontconfig, POSIX,
#   Windows or emscripten is included from the game's other folders or from
#   the entry points' callers (tools/replay, web/main.cpp).
# Usage: layering.sh SOURCE_DIR
set -u
cd "$1" || exit 1
declare -A rank=([platform]=0 [engine]=1 [scores]=2 [play]=2 [app]=3)
bad=0
while IFS=: read -r file _ line; do
    from=${file%%/*}
    [[ $line =~ \#include\ \"([a-z_]+)/ ]] || continue
    to=${BASH_REMATCH[1]}
    [ -n "${rank[$to]:-}" ] && [ "$to" != "$from" ] || continue
    if [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
        echo "layering: FAIL: $file includes $to/, which does not sit below $from/" >&2
        bad=1
    fi
done < <(grep -rn --include='*.cpp' --include='*.h' '#include "[a-z_]*/' platform engine scores play app)
if grep -n '#include "\(engine\|platform\)/' play/combat.h play/combat.cpp >&2; then
    echo "layering: FAIL: the combat rules include the frame loop or the platform" >&2
    bad=1
fi
# The C and C++ standard headers are everyone's; these are a system's.
system='#include *<(sys/|unistd\.h|fcntl\.h|dirent\.h|pwd\.h|grp\.h|dlfcn\.h|poll\.h|termios\.h|SDL|png\.h|pngconf\.h|zlib\.h|fontconfig/|ft2build\.h|freetype|X11/|windows\.h|winsock|wincodec|dwmapi|shlobj|shellapi|objbase|io\.h|direct\.h|emscripten)'
if grep -rnE --include='*.cpp' --include='*.h' "$system" app engine play scores tools/replay web >&2; then
    echo "layering: FAIL: a system header included outside platform/ (above)" >&2
    bad=1
fi
[ $bad -eq 0 ] && echo "layering: ok"
exit $bad
