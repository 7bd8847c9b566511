# vellmar_install_program(TARGET DESTINATION): installs a program into DESTINATION (a folder of the
# install prefix, e.g. ${CMAKE_INSTALL_BINDIR}) and compiles into it where its data and modules lie
# from there, so that the installed tree works under any prefix and wherever it is moved.
include(GNUInstallDirs)

if(WIN32)
  # On Windows the maps lie beside the programs, as the installer and the zip lay them out.
  set(VELLMAR_DATA_DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  set(VELLMAR_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/vellmar)
endif()
# The clip module's folder. Under the architecture's library folder whatever the prefix, as the
# package has it: a tree for /usr/local then looks like the package, and CPack never takes the
# module, right under lib/, for a library that needs ldconfig.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "/${CMAKE_LIBRARY_ARCHITECTURE}$")
  set(VELLMAR_MODULE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/vellmar)
else()
  set(VELLMAR_MODULE_DESTINATION ${CMAKE_INSTALL_LIBDIR}/vellmar)
endif()
# Off for release packages: their binaries then hold no path of the machine that built them.
option(VELLMAR_BUILD_TREE_LOOKUP "Let the binaries of the build tree find the build tree's maps and module" ON)

foreach(folder IN ITEMS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_LIBEXECDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE "${${folder}}")
    message(FATAL_ERROR "${folder} (${${folder}}) must be relative to the prefix: the programs find their "
                        "files from their own place, which an absolute folder would not follow")
  endif()
endforeach()

function(vellmar_install_program target destination)
  # Relative paths between folders of one prefix do not depend on the prefix itself.
  set(prefix /prefix)
  file(RELATIVE_PATH data ${prefix}/${destination} ${prefix}/${VELLMAR_DATA_DESTINATION})
  file(RELATIVE_PATH modules ${prefix}/${destination} ${prefix}/${VELLMAR_MODULE_DESTINATION})
  if(VELLMAR_BUILD_TREE_LOOKUP)
    set(built "$<TARGET_FILE:${target}>")
    set(builtData "${CMAKE_BINARY_DIR}/run")
    set(builtModules "$<TARGET_FILE_DIR:vellmar-clips>")
  else()
    set(built "")
    set(builtData "")
    set(builtModules "")
  endif()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}-layout.cpp)
  file(GENERATE OUTPUT ${source} CONTENT
"// Made by CMake (cmake/ProgramLayout.cmake): where ${target} finds its files.
#include \"platform/programLayout.h\"

const vellmar::ProgramLayout vellmar::thisProgram = {
    \"${data}\",
    \"${modules}\",
    \"${built}\",
    \"${builtData}\",
    \"${builtModules}\",
};
")
  target_sources(${target} PRIVATE ${source})
  install(TARGETS ${target} RUNTIME DESTINATION ${destination})
endfunction()
