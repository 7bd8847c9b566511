# The project's version, written here alone: every program's --version, the manual pages, the
# Debian packages, the Windows resources, installer and zip, and the page's npm package take it
# from CMake's project(), which both the native build and the page's (web/) are given it for.
set(VELLMAR_PROJECT_VERSION 0.91)
