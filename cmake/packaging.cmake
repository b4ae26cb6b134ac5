# packaging.cmake: what `cmake --install` puts where, and the Debian package
# that `cpack -G DEB` makes of it.
#
#   bin/kestrovanda, bin/kestrovanda-cli
#   share/kestrovanda/        the user guide, examples/ and data/ (when present)
#   share/applications/, share/metainfo/, share/mime/packages/,
#   share/icons/hicolor/scalable/apps/: the menu entry, its description, the
#                             file type of plans and the icon (share/linux/)
#   share/man/man1/           both manual pages, gzipped
#   share/doc/kestrovanda/    copyright and changelog (Debian's places)
#
# The programs find the shared folder relative to their own (bin/../share/
# kestrovanda), so an installation under any prefix works.

set(KV_APP_ID org.example.kestrovanda)
set(KV_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/kestrovanda)
set(KV_LINUX_DIR ${CMAKE_SOURCE_DIR}/share/linux)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${KV_SHARE_DIR}/examples)
if(EXISTS ${CMAKE_SOURCE_DIR}/data)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${KV_SHARE_DIR}/data)
endif()

if(TARGET kestrovanda)
  install(FILES ${KV_LINUX_DIR}/${KV_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${KV_LINUX_DIR}/${KV_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${KV_LINUX_DIR}/kestrovanda-plan.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${KV_LINUX_DIR}/kestrovanda.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Gzipped without a name or time stamp (-n), so that the package's bytes
# depend on the sources only.
set(KV_GZIPPED "")
function(kv_gzip source gz)
  add_custom_command(OUTPUT ${gz} COMMAND gzip -9 -n -c ${source} > ${gz} DEPENDS ${source} VERBATIM)
  set(KV_GZIPPED ${KV_GZIPPED} ${gz} PARENT_SCOPE)
endfunction()

# The manual pages: a page of our own around each program's --help text.
foreach(program kestrovanda kestrovanda-cli)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}>
            -DTEMPLATE=${CMAKE_SOURCE_DIR}/share/man/${program}.1.in -DOUT=${page}
            -DVERSION=${PROJECT_VERSION} -DDATADIR=${CMAKE_INSTALL_FULL_DATADIR}/kestrovanda
            -P ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
    DEPENDS ${program} ${CMAKE_SOURCE_DIR}/share/man/${program}.1.in ${CMAKE_SOURCE_DIR}/cmake/manpage.cmake
    VERBATIM)
  kv_gzip(${page} ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Debian wants the copyright and the changelog in share/doc/<package>.
file(STRINGS ${KV_LINUX_DIR}/changelog kv_changelog_top LIMIT_COUNT 1)
if(NOT kv_changelog_top MATCHES "^kestrovanda \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "share/linux/changelog: its first entry must be version ${PROJECT_VERSION}, "
                      "the version of project(); found: ${kv_changelog_top}")
endif()
kv_gzip(${KV_LINUX_DIR}/changelog ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${KV_LINUX_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(kv_install_files ALL DEPENDS ${KV_GZIPPED})

# The Debian package: kestrovanda_<version>_<arch>.deb, its dependencies found
# by dpkg-shlibdeps from the programs' libraries.
set(CPACK_PACKAGE_NAME kestrovanda)
set(CPACK_PACKAGE_VENDOR "Kestrovanda maintainers")
set(CPACK_PACKAGE_CONTACT "Kestrovanda maintainers <maintainers@users.noreply.c-seed-1105afd3.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "retirement planning simulator")
# The summary above is the package's synopsis; CPack puts this long text
# under it (indenting each line itself).
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrovanda plays a retirement through thousands of times, with a random\n"
    "market return for every year, under three spending modes side by side\n"
    "(full spending, spending that follows the year's return, and spending from\n"
    "a cash reserve), and tells how often the money lasts. A batch run compares\n"
    "retiring earlier or later, another inflation rate and social security or\n"
    "none; charts show the estates by age; a solver finds the least stash, the\n"
    "most spending or the latest ending age for a chosen success rate.\n"
    "The package holds the desktop program kestrovanda, the command-line\n"
    "program kestrovanda-cli, the user guide and example plans.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kestrovanda.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# Packages land in build/packages; the source package is not made.
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
