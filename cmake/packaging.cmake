# A Debian package of the three programs, the example map and the manual
# pages: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "gridpin")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Read positions off a printed paper map")
set(CPACK_PACKAGE_CONTACT "GRIDPIN maintainers <gridpin@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
include(CPack)
