# Install rules: where each installed file goes, relative to the install prefix (GNU
# layout), so that `cmake --install BUILD --prefix P` and DESTDIR both place the whole tree.
#
#   bin/                                   the five programs (prflift and dpysetup run the
#                                          prfdown beside them)
#   share/man/man1/                        a man page per program, gzip-compressed
#   share/doc/profkit/                     format.md, the examples
include(GNUInstallDirs)

set(PROFKIT_PROGRAMS profgen prfdown prftool dpysetup prflift)
install(TARGETS ${PROFKIT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages are installed compressed, as man reads them and as Debian wants them. -n keeps
# the name and time out of the archive, so the same page gives the same bytes.
find_program(PROFKIT_GZIP gzip REQUIRED)
set(man_pages)
foreach(program ${PROFKIT_PROGRAMS})
  set(page ${PROJECT_SOURCE_DIR}/docs/${program}.1)
  set(packed ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${PROFKIT_GZIP} -9nc ${page} > ${packed}
    DEPENDS ${page}
    COMMENT "Compressing man page ${program}.1"
    VERBATIM)
  list(APPEND man_pages ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${PROJECT_SOURCE_DIR}/docs/format.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/examples/demo.rc
    ${PROJECT_SOURCE_DIR}/examples/demo-again.rc
    ${PROJECT_SOURCE_DIR}/examples/demo-update.txt
    ${PROJECT_SOURCE_DIR}/examples/demo.sh
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
