# Install rules: where each installed file goes, relative to the install prefix (GNU
# layout), so that `cmake --install BUILD --prefix P` and DESTDIR both place the whole tree.
#
#   bin/                                   the five programs (prflift and dpysetup run the
#                                          prfdown beside them)
#   share/man/man1/                        a man page per program, gzip-compressed
#   share/doc/profkit/                     format.md, the examples
#   share/bash-completion/completions/     one completion file per program (or the
#                                          directory bash-completion's pkg-config file
#                                          names, made relative to its prefix)
# All of it is the component "programs" (the Debian package profkit).
include(GNUInstallDirs)

set(PROFKIT_PROGRAMS profgen prfdown prftool dpysetup prflift)
install(TARGETS ${PROFKIT_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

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
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

install(FILES ${PROJECT_SOURCE_DIR}/docs/format.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT programs)
install(FILES
    ${PROJECT_SOURCE_DIR}/examples/demo.rc
    ${PROJECT_SOURCE_DIR}/examples/demo-again.rc
    ${PROJECT_SOURCE_DIR}/examples/demo-update.txt
    ${PROJECT_SOURCE_DIR}/examples/demo.sh
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT programs)
# The completion directory: bash-completion's own, when its pkg-config file is there, as a
# path under the install prefix whenever it lies under bash-completion's prefix (so that a
# staged or relocated install keeps it inside the tree); else the usual place.
set(PROFKIT_BASH_COMPLETION_DIR "" CACHE STRING
  "Where the bash completion files go (relative: under the install prefix); empty: found")
if(PROFKIT_BASH_COMPLETION_DIR STREQUAL "")
  set(completion_dir ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(bc_dir bash-completion completionsdir)
    pkg_get_variable(bc_prefix bash-completion prefix)
    if(bc_dir AND bc_prefix AND bc_dir MATCHES "^${bc_prefix}/(.+)$")
      set(completion_dir ${CMAKE_MATCH_1})
    elseif(bc_dir)
      set(completion_dir ${bc_dir})
    endif()
  endif()
else()
  set(completion_dir ${PROFKIT_BASH_COMPLETION_DIR})
endif()
message(STATUS "bash completion files go to ${completion_dir}")
# One script completes all five programs; bash-completion loads a command's completion by
# the command's name, so it is installed under each name.
foreach(program ${PROFKIT_PROGRAMS})
  install(FILES ${PROJECT_SOURCE_DIR}/completion/profkit.bash
    DESTINATION ${completion_dir} RENAME ${program} COMPONENT programs)
endforeach()
