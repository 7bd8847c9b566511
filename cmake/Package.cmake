# The Debian package, made by CPack's DEB generator from the install rules (scripts/package
# configures a release tree for /usr and runs it). Its dependencies come from the binaries
# through dpkg-shlibdeps; the copyright file and the changelog are installed by data/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vellmar)
set(CPACK_PACKAGE_VENDOR "The Vellmar developers")
set(CPACK_PACKAGE_CONTACT "${VELLMAR_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rippling water over a tiled floor, drawn with OpenGL")
# CPack puts the summary first and indents these lines; an empty line becomes a paragraph break.
set(CPACK_PACKAGE_DESCRIPTION "A real-time water surface: a small integer wave simulation drives a plane
that refracts a floor image and mirrors a sky, kept moving by four
travelling sources and stirred with the mouse.

The package holds the demo, vellmar-render (the same water drawn offscreen
into PNG frames or a video clip, through FFmpeg), vellmar-maps (the default
floor and sky, and a converter from common pictures) and a screensaver.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELLMAR_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Whatever the umask of the machine that packs it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
