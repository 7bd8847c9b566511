# The Debian packages, made by CPack's DEB generator from the install rules (scripts/package
# configures a release tree for /usr and runs it): vellmar, with every program, and vellmar-clips,
# the clip encoder module with FFmpeg's libraries behind it, which a desktop need not carry for
# the water. Their dependencies come from the binaries through dpkg-shlibdeps; the copyright files
# and the changelogs are installed by data/.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL vellmar clips)
set(CPACK_PACKAGE_NAME vellmar)
set(CPACK_PACKAGE_VENDOR "The Vellmar developers")
set(CPACK_PACKAGE_CONTACT "${VELLMAR_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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

# CPack puts the summary first and indents the lines after it; an empty line becomes a paragraph
# break.
set(CPACK_DEBIAN_VELLMAR_PACKAGE_NAME vellmar)
set(CPACK_COMPONENT_VELLMAR_DESCRIPTION "rippling water over a tiled floor, drawn with OpenGL
A real-time water surface: a small integer wave simulation drives a plane
that refracts a floor image and mirrors a sky, kept moving by four
travelling sources and stirred with the mouse.

The package holds the demo, vellmar-render (the same water drawn offscreen
into PNG frames), vellmar-maps (the default floor and sky, and a converter
from common pictures) and a screensaver for xscreensaver and MATE. Video
clips from vellmar-render come with the vellmar-clips package.")
# The daemon that runs the screensaver and lists it in its settings; the clips, through FFmpeg.
set(CPACK_DEBIAN_VELLMAR_PACKAGE_SUGGESTS "xscreensaver, vellmar-clips")

set(CPACK_DEBIAN_CLIPS_PACKAGE_NAME vellmar-clips)
set(CPACK_DEBIAN_CLIPS_PACKAGE_SECTION video)
set(CPACK_COMPONENT_CLIPS_DESCRIPTION "video clips of the vellmar water, through FFmpeg
The clip encoder module of vellmar-render: with it, vellmar-render --video
encodes the water into an H.264 (.mp4), VP9 (.webm) or animated WebP
(.webp) clip through FFmpeg's libraries.")
# The module is loaded by this very version of vellmar-render, whose interface it implements.
set(CPACK_DEBIAN_CLIPS_PACKAGE_DEPENDS "vellmar (= ${PROJECT_VERSION})")
include(CPack)
