# The Debian package, made by tools/build/make_deb.sh: Debian's layout on top of the
# install rules, then `cpack -G DEB`.
if(VANTRELLE_DEBIAN)
  # A package names a real maintainer; there is no default to invent.
  if(NOT VANTRELLE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "The package needs its maintainer: set VANTRELLE_MAINTAINER to "
            "'Name <address>' (now '${VANTRELLE_MAINTAINER}'), see README.md")
  endif()
  configure_file(data/changelog.in changelog @ONLY)
  # Policy: compressed manual pages, a changelog and a copyright notice.
  set(doc ${CMAKE_INSTALL_DATADIR}/doc/vantrelle)
  add_custom_command(
    OUTPUT vantrelle.6.gz changelog.gz
    COMMAND gzip -9n -c vantrelle.6 > vantrelle.6.gz
    COMMAND gzip -9n -c changelog > changelog.gz
    DEPENDS ${CMAKE_BINARY_DIR}/vantrelle.6 ${CMAKE_BINARY_DIR}/changelog
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  add_custom_target(debian_docs ALL DEPENDS vantrelle.6.gz changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/vantrelle.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz data/copyright DESTINATION ${doc})
endif()

set(CPACK_PACKAGE_NAME vantrelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Vantrelle developers")
set(CPACK_PACKAGE_CONTACT "${VANTRELLE_MAINTAINER}")
if(VANTRELLE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANTRELLE_HOMEPAGE}")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small defence game played with the mouse alone")
set(CPACK_PACKAGE_DESCRIPTION "With a budget of 5000, put towers and traps on the field,
then hold it for thirty seconds while enemies walk in from the left: the
towers strike, the traps hold them and your own character fights beside them.
Every slain enemy pays 500, and the score joins a table of the five best,
kept between games.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries come from the binary; the font is found by name at run time, so
# nothing links to it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-ipafont-gothic)

include(CPack)
