#!/bin/bash
# Folders depend one way: each may include only itself and the folders below it.
#   app -> play -> scores -> engine -> platform
# Usage: layering.sh SOURCE_DIR
set -u
cd "$1" || exit 1
layers=(platform engine scores play app)
rank() { local i; for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && echo "$i"; done; }
bad=0
for folder in "${layers[@]}"; do
    own=$(rank "$folder")
    while IFS=: read -r file _ include; do
        used=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$include")
        other=$(rank "$used")
        if [ -n "$other" ] && [ "$other" -gt "$own" ]; then
            echo "layering: FAIL: $file includes $used/, which sits above $folder/" >&2
            bad=1
        fi
    done < <(grep -n '#include "' "$folder"/*.h "$folder"/*.cpp)
done
[ $bad -eq 0 ] && echo "layering: ok"
exit $bad
