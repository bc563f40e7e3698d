# The Debian packages: `make package` (cpack in the build tree) builds, from the install
# rules' components, with the prefix /usr and dependencies worked out by dpkg-shlibdeps:
#
#   profkit_<version>_<arch>.deb          the programs, man pages, completion, docs
#   libprofkit<soversion>_<version>_<arch>.deb   the shared library
#   libprofkit-dev_<version>_<arch>.deb   headers, static library, CMake package, .pc
#   python3-profkit_<version>_<arch>.deb  the Python package (when the bindings are built)
#
# The copyright and the changelog a Debian package carries in its doc directory: the
# programs' are part of every install; the library packages' are installed only into the
# packages (EXCLUDE_FROM_ALL keeps them out of make install). The changelog's latest entry
# must be this version, so that a new version comes with its entry.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^profkit \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry is not version ${PROJECT_VERSION}")
endif()
set(changelog_gz ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${PROFKIT_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(changelog_gz ALL DEPENDS ${changelog_gz})

set(PROFKIT_LIBRARY_PACKAGE libprofkit${PROFKIT_SOVERSION})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/profkit COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROFKIT_LIBRARY_PACKAGE}
  COMPONENT library EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libprofkit-dev COMPONENT dev EXCLUDE_FROM_ALL)
if(PROFKIT_PYTHON_BUILT)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-profkit COMPONENT python EXCLUDE_FROM_ALL)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME profkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "profkit developers <profkit@example.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library dev)
if(PROFKIT_PYTHON_BUILT)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # <package>_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Installed programs and libraries carry no debugging sections, whatever the build type.
set(CPACK_STRIP_FILES ON)

# Each package: its name, section and description (summary, then the extended text; CPack
# indents each line by one blank).
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME profkit)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
# The completion files are loaded by bash-completion; without it they are never read.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "prepare, repair and convert ZEL desktop profile files
profkit works on the binary profile files of the ZEL desktop system away from
the machines that use them. profgen creates or updates a profile from RC and
update scripts, prfdown converts the newer record-tagged format to the classic
one, prftool dumps, checks and edits classic profiles, dpysetup writes the
display-driver keys and prflift moves the drive letters in a client's stored
profile copies.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${PROFKIT_LIBRARY_PACKAGE})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The shlibs file, for the packages that link the shared library: written here rather than
# by CPack, whose generation is one setting for every package and would look for a soname
# in the Python extension module too (a module has none) and warn about it.
configure_file(${PROJECT_SOURCE_DIR}/packaging/library/shlibs.in
  ${PROJECT_BINARY_DIR}/packaging/library/shlibs @ONLY)
# The loader cache is brought up to date by dpkg's ldconfig trigger; the postinst and
# postrm scripts CPack writes to call ldconfig are taken out after the build.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/library/triggers
  ${PROJECT_BINARY_DIR}/packaging/library/shlibs)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/library/drop_ldconfig_scripts.cmake)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "library to read and edit ZEL desktop profile files
libprofkit opens classic ZEL profile files for reading or editing through the
profile engine of the profkit programs: applications and keys in chain order,
values as text or bytes, deletes, the structural check and grouped edits.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libprofkit-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${PROFKIT_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION "library to read and edit ZEL desktop profile files (development)
The C++ headers of libprofkit, its static library, the CMake package
(find_package(profkit)) and the pkg-config file.")

# The extension module is built for one interpreter version.
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-profkit)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
if(PROFKIT_PYTHON_VERSION)
  string(REGEX REPLACE "^3\\." "" py_minor ${PROFKIT_PYTHON_VERSION})
  math(EXPR py_next "${py_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${PROFKIT_PYTHON_VERSION}), python3 (<< 3.${py_next})")
endif()
set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python bindings to read and edit ZEL desktop profile files
The Python package profkit: profiles opened through the profkit profile
engine as mappings of applications and keys, values as bytes or text, the
structural check, transactions and profkit.Error with the engine's code.")

include(CPack)
