# The Windows build, cross-compiled with MinGW-w64 (see tools/build/build-windows.sh).
# SDL2, libpng and fontconfig are replaced by the Win32 backend in
# platform/win32/: a window on Win32 and GDI, pictures through WIC.
# Everything is linked statically, so the game needs no DLL beyond Windows' own.

set(VANTRELLE_WINDOWS_LINK -static -s)

set(VANTRELLE_ROOT ${CMAKE_SOURCE_DIR})
include(cmake/sources.cmake)

add_library(vantrelle_platform STATIC ${VANTRELLE_PLATFORM_CORE} ${VANTRELLE_PLATFORM_WIN32})
target_include_directories(vantrelle_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(vantrelle_platform PRIVATE ${VANTRELLE_FLAGS})
target_compile_definitions(vantrelle_platform PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                           NOMINMAX _WIN32_WINNT=0x0A00)
target_link_libraries(vantrelle_platform PUBLIC windowscodecs ole32 gdi32 dwmapi shell32 winmm uuid)

include(cmake/texts.cmake)
add_library(vantrelle_game STATIC ${VANTRELLE_GAME} ${VANTRELLE_TEXTS_TABLE})
target_include_directories(vantrelle_game PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(vantrelle_game PRIVATE ${VANTRELLE_FLAGS})
target_link_libraries(vantrelle_game PUBLIC vantrelle_platform)

# What Explorer shows of the game: its icon (the desktop icon's pictures),
# a manifest (Windows 10 and 11, DPI aware, no elevation) and its version.
enable_language(RC)
set(VANTRELLE_VERSION4 ${PROJECT_VERSION}.0)
configure_file(platform/win32/vantrelle.rc.in ${CMAKE_BINARY_DIR}/resources/vantrelle.rc @ONLY)
configure_file(platform/win32/vantrelle.manifest ${CMAKE_BINARY_DIR}/resources/vantrelle.manifest
               @ONLY)
# Every size Windows asks for (window, taskbar, Explorer), so none is scaled
# from another.
set(VANTRELLE_ICON_PICTURES)
foreach(size 16 24 32 48 64 256)
  list(APPEND VANTRELLE_ICON_PICTURES ${CMAKE_SOURCE_DIR}/data/icons/${size}x${size}/vantrelle.png)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/resources/vantrelle.ico
                   COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/build/make_ico.py
                           ${CMAKE_BINARY_DIR}/resources/vantrelle.ico ${VANTRELLE_ICON_PICTURES}
                   DEPENDS ${CMAKE_SOURCE_DIR}/tools/build/make_ico.py ${VANTRELLE_ICON_PICTURES})
set_source_files_properties(${CMAKE_BINARY_DIR}/resources/vantrelle.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_BINARY_DIR}/resources/vantrelle.ico;${CMAKE_BINARY_DIR}/resources/vantrelle.manifest")

add_executable(vantrelle WIN32 app/main_windows.cpp ${CMAKE_BINARY_DIR}/resources/vantrelle.rc)
target_compile_options(vantrelle PRIVATE ${VANTRELLE_FLAGS})
target_link_options(vantrelle PRIVATE ${VANTRELLE_WINDOWS_LINK})
target_link_libraries(vantrelle PRIVATE vantrelle_game)
target_compile_definitions(vantrelle PRIVATE VANTRELLE_VERSION="${PROJECT_VERSION}")

add_executable(vantrelle-replay tools/replay/main.cpp)
target_compile_options(vantrelle-replay PRIVATE ${VANTRELLE_FLAGS})
target_link_options(vantrelle-replay PRIVATE ${VANTRELLE_WINDOWS_LINK})
target_link_libraries(vantrelle-replay PRIVATE vantrelle_game)

# The game finds its font in fonts/ beside the executable.
set(VANTRELLE_FONT /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf)
add_custom_command(TARGET vantrelle POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:vantrelle>/fonts
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VANTRELLE_FONT}
                           $<TARGET_FILE_DIR:vantrelle>/fonts/ipag.ttf)

if(VANTRELLE_TESTS)
  # GoogleTest from Debian's source package, built with the cross compiler.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # The shared tests and the Windows ones; the window drawing tests get the
  # Win32 window from tests/support/windows/, and need a display under wine.
  add_executable(vantrelle_tests ${VANTRELLE_UNIT_SOURCES} ${VANTRELLE_UNIT_SOURCES_WINDOWS})
  target_compile_options(vantrelle_tests PRIVATE ${VANTRELLE_FLAGS})
  target_link_options(vantrelle_tests PRIVATE -static)
  target_link_libraries(vantrelle_tests PRIVATE vantrelle_game gtest gtest_main)
  # Wine sees the Linux file system as drive Z:.
  target_compile_definitions(vantrelle_tests PRIVATE VANTRELLE_SOURCE_DIR="Z:${CMAKE_SOURCE_DIR}")

  # Reads and sends what the tests cannot from X: a box's text, a DPI change.
  add_executable(window_probe tests/windows/window_probe.cpp)
  target_compile_options(window_probe PRIVATE ${VANTRELLE_FLAGS})
  target_compile_definitions(window_probe PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                             _WIN32_WINNT=0x0A00)
  target_link_options(window_probe PRIVATE ${VANTRELLE_WINDOWS_LINK})
endif()

# Frame pacing and start-up of the real game under wine or on Windows.
add_executable(vantrelle-pace-probe tools/pace_probe_windows.cpp)
target_compile_options(vantrelle-pace-probe PRIVATE ${VANTRELLE_FLAGS})
target_link_options(vantrelle-pace-probe PRIVATE ${VANTRELLE_WINDOWS_LINK})
target_link_libraries(vantrelle-pace-probe PRIVATE vantrelle_game)
