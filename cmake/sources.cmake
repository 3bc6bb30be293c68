# The one list of sources, by folder, for the three builds (CMakeLists.txt on
# Linux, cmake/windows.cmake with MinGW-w64, web/CMakeLists.txt with
# emscripten). Each build takes the sets its system needs:
#   Linux:   PLATFORM_CORE PLATFORM_LIBPNG PLATFORM_POSIX PLATFORM_POSIX_LOCK PLATFORM_SDL,
#            GAME GAME_POSIX
#   Windows: PLATFORM_CORE PLATFORM_WIN32, GAME
#   browser: PLATFORM_CORE PLATFORM_LIBPNG PLATFORM_POSIX (PLATFORM_WEB for the page,
#            PLATFORM_POSIX_LOCK for the replay tool), GAME
# Entry points (app/main.cpp, app/main_windows.cpp, web/main.cpp) are each
# build's own. Set VANTRELLE_ROOT to the source tree before including this.
file(GLOB VANTRELLE_PLATFORM_CORE CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/platform/*.cpp
     ${VANTRELLE_ROOT}/platform/recording/*.cpp)
file(GLOB VANTRELLE_PLATFORM_LIBPNG CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/platform/libpng/*.cpp)
file(GLOB VANTRELLE_PLATFORM_POSIX CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/platform/posix/*.cpp)
# score.dat's lock by flock: the Linux programs and the replay tool under
# node; the page takes the browser's own lock (platform/web/storage.cpp).
set(VANTRELLE_PLATFORM_POSIX_LOCK ${VANTRELLE_ROOT}/platform/posix/file_lock.cpp)
list(REMOVE_ITEM VANTRELLE_PLATFORM_POSIX ${VANTRELLE_PLATFORM_POSIX_LOCK})
file(GLOB VANTRELLE_PLATFORM_SDL CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/platform/sdl/*.cpp)
file(GLOB VANTRELLE_PLATFORM_WIN32 CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/platform/win32/*.cpp)
file(GLOB VANTRELLE_PLATFORM_WEB CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/platform/web/*.cpp)

file(GLOB VANTRELLE_GAME CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/engine/*.cpp
     ${VANTRELLE_ROOT}/play/*.cpp ${VANTRELLE_ROOT}/scores/*.cpp ${VANTRELLE_ROOT}/app/*.cpp)
# Where the installed game keeps its files: folders of a POSIX system (the
# unzipped Windows game keeps everything beside itself).
set(VANTRELLE_GAME_POSIX ${VANTRELLE_ROOT}/app/game_files.cpp)
list(REMOVE_ITEM VANTRELLE_GAME ${VANTRELLE_GAME_POSIX} ${VANTRELLE_ROOT}/app/main.cpp
     ${VANTRELLE_ROOT}/app/main_windows.cpp)

# The unit tests every build runs, the ones of its own system, and the glue
# that gives the window-drawing tests the system's window.
file(GLOB VANTRELLE_UNIT_SOURCES CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/tests/unit/*.cpp)
file(GLOB VANTRELLE_UNIT_SOURCES_LINUX CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/tests/unit/linux/*.cpp
     ${VANTRELLE_ROOT}/tests/support/linux/*.cpp)
file(GLOB VANTRELLE_UNIT_SOURCES_WINDOWS CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/tests/unit/windows/*.cpp
     ${VANTRELLE_ROOT}/tests/support/windows/*.cpp)
# The browser runs the window-drawing tests alone, on the page's canvas.
file(GLOB VANTRELLE_UNIT_SOURCES_WEB CONFIGURE_DEPENDS ${VANTRELLE_ROOT}/tests/unit/test_window_drawing.cpp
     ${VANTRELLE_ROOT}/tests/support/web/*.cpp)
