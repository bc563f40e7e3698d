# The Debian package: `make package` (cpack -G DEB in the build tree) builds
# profkit_<version>_<arch>.deb from the install rules, with the prefix /usr and the
# dependencies worked out by dpkg-shlibdeps from the installed programs.
# The copyright and the changelog a Debian package carries in its doc directory; they are
# part of every install. The changelog's latest entry must be this version, so that a new
# version comes with its entry.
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
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME profkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "profkit developers <profkit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare, repair and convert ZEL desktop profile files")
# The extended description under the summary line (CPack indents each line by one blank).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "profkit works on the binary profile files of the ZEL desktop system away from
the machines that use them. profgen creates or updates a profile from RC and
update scripts, prfdown converts the newer record-tagged format to the classic
one, prftool dumps, checks and edits classic profiles, dpysetup writes the
display-driver keys and prflift moves the drive letters in a client's stored
profile copies.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # profkit_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Installed programs carry no debugging sections, whatever the build type.
set(CPACK_STRIP_FILES ON)
include(CPack)
