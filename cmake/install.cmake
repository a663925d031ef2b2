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

# A ready node directory for the sysop to copy, with samples of every drop file and an
# empty wall, so that a new board's first R shows the empty wall; entries a run in the
# source tree left are nobody's to ship, so the wall installed is always an empty one.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/node/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pinbod/node
        PATTERN pinbod.dat EXCLUDE PATTERN temp.dat EXCLUDE)
file(WRITE ${CMAKE_BINARY_DIR}/empty_wall/pinbod.dat "")
install(FILES ${CMAKE_BINARY_DIR}/empty_wall/pinbod.dat
        DESTINATION ${CMAKE_INSTALL_DATADIR}/pinbod/node)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's longer pages: wiring, charsets, reliability, packaging and the rest.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# Whoever builds the package for a distribution names themselves; the default is the
# project's own, at a reserved domain that never reaches a stranger.
set(PINBOD_MAINTAINER "the pinbod authors <authors@pinbod.example>"
    CACHE STRING "The Maintainer field of the Debian package and its changelog")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PINBOD_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

# Plain text as the body of a field of Debian's copyright file: each line indented by
# one space, an empty line as a lone dot.
function(copyright_field_body text out)
  string(STRIP "${text}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()

# The copyright file, in Debian's machine-readable form: the project's licence from
# LICENSE, and those of the libraries the programs carry when they carry them.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" permission)
string(SUBSTRING "${licence}" ${permission} -1 licence)
copyright_field_body("${licence}" licence_text)
set(embedded_curses_comment)
set(embedded_curses_licence)
if(curses_embedded)
  set(embedded_curses_comment
      "Comment: pinbod, pinbodx and pinview carry a static copy of the ncurses\n library, Copyright 1998-2018 Free Software Foundation, Inc.,\n 1996-2021 Thomas E. Dickey and 2001 Pradeep Padala, under the licence\n MIT/X11 below.\n")
  file(READ ${CMAKE_SOURCE_DIR}/cmake/curses-licence.txt curses_licence)
  copyright_field_body("${curses_licence}" curses_licence)
  set(embedded_curses_licence "\n\nLicense: MIT/X11\n${curses_licence}")
endif()
set(embedded_telnet_comment)
set(embedded_telnet_licence)
if(telnet_embedded)
  set(telnet_comment
      "pinbod, pinbodx and pinview carry a static copy of libtelnet by Sean\n Middleditch, which its authors dedicate to the public domain, and of the\n zlib it uses, Copyright 1995-2022 Jean-loup Gailly and Mark Adler, under the licence\n Zlib below.\n")
  # The header paragraph has one Comment field: a second note is its next paragraph.
  if(curses_embedded)
    set(embedded_telnet_comment " .\n ${telnet_comment}")
  else()
    set(embedded_telnet_comment "Comment: ${telnet_comment}")
  endif()
  file(READ ${CMAKE_SOURCE_DIR}/cmake/zlib-licence.txt zlib_licence)
  copyright_field_body("${zlib_licence}" zlib_licence)
  set(embedded_telnet_licence "\n\nLicense: Zlib\n${zlib_licence}")
endif()
set(package_doc ${CMAKE_BINARY_DIR}/package-doc)
configure_file(${CMAKE_SOURCE_DIR}/cmake/copyright.in ${package_doc}/copyright @ONLY)

# The changelog, which Debian wants gzip-compressed beside it.
configure_file(${CMAKE_SOURCE_DIR}/cmake/changelog.in ${package_doc}/changelog @ONLY)
add_custom_command(
  OUTPUT ${package_doc}/changelog.gz
  COMMAND gzip -9 -n -c ${package_doc}/changelog > ${package_doc}/changelog.gz
  DEPENDS ${package_doc}/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${package_doc}/changelog.gz)
install(FILES ${package_doc}/copyright ${package_doc}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pinbod)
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
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the programs link, found by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
