# Cross-building for 64-bit Windows with Debian's mingw-w64 (its POSIX-threads compilers, whose
# C++ library has std::thread). Everything is linked statically, so a program needs nothing
# beside it but Windows' own DLLs. VELLMAR_WINDOWS_PREFIX names the folder where scripts/windows
# installs what it cross-builds first (the static freeglut); packages are looked for there and in
# mingw-w64's own tree, never in the build machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)

set(VELLMAR_WINDOWS_PREFIX "" CACHE PATH "Where the cross-built libraries are installed")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELLMAR_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw} ${VELLMAR_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# mingw-w64's zlib comes as an archive and as a DLL's import library: the archive is wanted.
set(ZLIB_USE_STATIC_LIBS ON)

# libgcc, libstdc++ and winpthread go into the programs too.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
