# shellcheck shell=bash
# Sourced by the test command: every CMake build it makes, for gcc, clang,
# MinGW and emcc alike, compiles through ccache, and a fresh clone in another
# folder finds what an earlier one compiled (paths are taken relative to the
# clone, and the working folder is not part of an object's key). The cache
# lives in ccache's own folder, outside every clone.
# Does nothing when ccache is not installed.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    CCACHE_BASEDIR=$(pwd -P)
    export CCACHE_BASEDIR CCACHE_NOHASHDIR=true
    # Builds of every kind at once (the suite, the sanitizers, the page, Windows).
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
fi
