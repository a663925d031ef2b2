# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it.
include(GNUInstallDirs)

# Installing (and so packaging) takes what has been built; building stays a step of
# its own, so cpack never rebuilds the whole tree one file at a time.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS pinbod pinbodx pinview pinwall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages go in gzip-compressed, as Debian wants them; man reads them either way.
file(GLOB man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.[1-9])
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
set(compressed_pages)
foreach(page IN LISTS man_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-9]$" section ${name})
  set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND gzip -9 -n -c ${page} > ${compressed}
    DEPENDS ${page}
    VERBATIM)
  list(APPEND compressed_pages ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_pages})
# pinbodx is the same door as pinbod and shares its page.
file(CREATE_LINK pinbod.1.gz ${CMAKE_BINARY_DIR}/man/pinbodx.1.gz SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/man/pinbodx.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A ready node directory for the sysop to copy, with samples of every drop file; a wall
# left by a run in the source tree is nobody's to ship.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/node/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pinbod/node
        PATTERN pinbod.dat EXCLUDE PATTERN temp.dat EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinbod)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Chinese message wall doors for BBS nodes")
set(CPACK_PACKAGE_DESCRIPTION
    "A message wall for the callers of a bulletin-board system, run by the BBS as
a door. Each caller reads the 20 newest entries (Chinese, GB2312) and leaves or
rewrites an own entry of five lines. pinbod is the wall door, pinbodx the same
with emoticon sysop keys, pinview a read-only pager, and pinwall the sysop's
tool to list, delete, export, import and check the wall's entries. The doors
read the drop files of eight BBS packages and talk to the caller on standard
input and output, an inherited socket, a serial port or a modem.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "pinbod maintainers <pinbod@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the programs link, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
