# Debian's header-only CLI11 and stb for the Windows build, as the targets the native build gets
# from their packages (CLI11::CLI11, PkgConfig::STB). Their headers are the build machine's, but
# the cross compiler must not see the rest of /usr/include, whose C library is Linux's: stb's
# folder holds stb alone, and CLI11's folder is linked into the build tree on its own. stb's code,
# which natively comes from Debian's libstb, is compiled from the same headers (maps/).
find_path(VELLMAR_STB_INCLUDE stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(VELLMAR_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
file(CREATE_LINK ${VELLMAR_CLI11_INCLUDE}/CLI ${host_headers}/CLI SYMBOLIC)

add_library(PkgConfig::STB INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::STB SYSTEM INTERFACE ${VELLMAR_STB_INCLUDE})
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${host_headers})
