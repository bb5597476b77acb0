# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does it all).
# The installed layout is the program folder /usr/lib/clipwright (as the build's bin/ folder),
# the launcher /usr/bin/clipwright, the menu entry, the icons, the software-centre record and
# the manual page.

# The release the package and its records describe.
set(CLIPWRIGHT_RELEASE_DATE 2026-12-16)
set(CLIPWRIGHT_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")

set(_pkg_src ${CMAKE_SOURCE_DIR}/data/packaging)
set(_pkg_out ${CMAKE_BINARY_DIR}/packaging)
configure_file(${_pkg_src}/clipwright.1 ${_pkg_out}/clipwright.1 @ONLY)
configure_file(${_pkg_src}/clipwright.metainfo.xml ${_pkg_out}/org.example.clipwright.metainfo.xml @ONLY)
configure_file(${_pkg_src}/changelog ${_pkg_out}/changelog @ONLY)

# Debian keeps manual pages and change logs compressed, reproducibly (no name, no time stamp).
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(_doc clipwright.1 changelog)
  add_custom_command(OUTPUT ${_pkg_out}/${_doc}.gz
    COMMAND ${GZIP_PROGRAM} -9nfk ${_pkg_out}/${_doc}
    DEPENDS ${_pkg_out}/${_doc} VERBATIM)
endforeach()
add_custom_target(clipwright_packaging ALL DEPENDS ${_pkg_out}/clipwright.1.gz ${_pkg_out}/changelog.gz)
# Whatever builds the program leaves the package's files ready too.
add_dependencies(clipwright clipwright_packaging)

install(FILES ${_pkg_out}/clipwright.1.gz DESTINATION share/man/man1)
install(FILES ${_pkg_out}/org.example.clipwright.metainfo.xml DESTINATION share/metainfo)
install(FILES ${_pkg_out}/changelog.gz ${_pkg_src}/copyright DESTINATION share/doc/clipwright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME clipwright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Clipwright developers")
set(CPACK_PACKAGE_CONTACT "The Clipwright developers <clipwright@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "video converter for phones")
set(CPACK_PACKAGE_DESCRIPTION "Clipwright converts video and audio files into MP4 files that a phone plays.
Add files, pick a profile and a quality level, trim, crop, re-frame or change
the volume of each file, preview it inside the main window, and convert the
whole list with progress per file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://clipwright.example.org/)
# The libraries come from the binaries; the encoder tool runs the system's ffmpeg, which no
# binary links, and loads ffmpeg's libavformat only when it probes (by the name its headers give,
# libavformat.so.<major>), which no binary links either: its package is named from the same
# headers, so the two never disagree.
find_file(CLIPWRIGHT_AVFORMAT_VERSION_H NAMES libavformat/version_major.h libavformat/version.h
  HINTS ${LIBAV_INCLUDE_DIRS})
if(CLIPWRIGHT_AVFORMAT_VERSION_H)
  file(STRINGS ${CLIPWRIGHT_AVFORMAT_VERSION_H} _avformat_major REGEX "^#define[ \t]+LIBAVFORMAT_VERSION_MAJOR[ \t]+[0-9]+")
endif()
if(NOT _avformat_major MATCHES "([0-9]+)$")
  message(FATAL_ERROR "libavformat's major version not found in its headers (libavformat-dev)")
endif()
set(CLIPWRIGHT_AVFORMAT_PACKAGE libavformat${CMAKE_MATCH_1})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, ${CLIPWRIGHT_AVFORMAT_PACKAGE}")
# Opening the output folder and the manual goes through the desktop's opener; a Wayland session
# without XWayland needs Qt's Wayland plugin (with XWayland the program runs through it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")
include(CPack)
