# What Windows shows of a program besides its windows: the desktop package's icon, a version
# resource with the project's version and an application manifest (per-monitor DPI awareness,
# the common controls, the Windows versions it knows), compiled into each program with windres.
# Everything comes from the one project version and the icon pictures data/ draws.

# The icon is made from the pictures of the native build's data/ (the cross build cannot run
# vellmar-render), at the sizes Windows asks for; the largest is kept as PNG, as Windows' own are.
set(VELLMAR_HOST_ICONS "" CACHE PATH "The desktop icon's pictures (SIZExSIZE/apps/vellmar.png) of the native build")
if(NOT EXISTS "${VELLMAR_HOST_ICONS}/256x256/apps/vellmar.png")
  message(FATAL_ERROR "VELLMAR_HOST_ICONS (${VELLMAR_HOST_ICONS}) holds no 256x256/apps/vellmar.png")
endif()
find_program(VELLMAR_ICOTOOL icotool REQUIRED)
set(windowsIconSizes 16 24 32 48 64 128)
set(iconPictures)
foreach(size IN LISTS windowsIconSizes)
  list(APPEND iconPictures ${VELLMAR_HOST_ICONS}/${size}x${size}/apps/vellmar.png)
endforeach()
set(largestIcon ${VELLMAR_HOST_ICONS}/256x256/apps/vellmar.png)
set(VELLMAR_WINDOWS_ICON ${CMAKE_BINARY_DIR}/vellmar.ico)
add_custom_command(OUTPUT ${VELLMAR_WINDOWS_ICON}
  COMMAND ${VELLMAR_ICOTOOL} --create --bit-depth=32 --output=${VELLMAR_WINDOWS_ICON} ${iconPictures}
          --raw=${largestIcon}
  DEPENDS ${iconPictures} ${largestIcon}
  COMMENT "Making the Windows icon from the desktop icon's pictures"
  VERBATIM)
add_custom_target(vellmar-windows-icon DEPENDS ${VELLMAR_WINDOWS_ICON})

# The version resource holds four numbers; the project's version gives the first ones.
set(VELLMAR_VERSION_NUMBERS)
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND VELLMAR_VERSION_NUMBERS 0)
  else()
    list(APPEND VELLMAR_VERSION_NUMBERS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN VELLMAR_VERSION_NUMBERS "," VELLMAR_VERSION_COMMAS)
list(JOIN VELLMAR_VERSION_NUMBERS "." VELLMAR_VERSION_QUAD)
set(VELLMAR_PUBLISHER "The Vellmar developers")

# vellmar_program_resources(TARGET DESCRIPTION [ICON_NAME NAME] [INCLUDE RC_TEMPLATE]): the
# icon under NAME (default 1; the demo's is GLUT_ICON, which freeglut gives its windows), the
# version and the manifest; INCLUDE adds the program's own resources, configured likewise.
function(vellmar_program_resources target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ICON_NAME;INCLUDE" "")
  set(VELLMAR_RC_DESCRIPTION "${description}")
  set(VELLMAR_RC_ICON_NAME 1)
  if(arg_ICON_NAME)
    set(VELLMAR_RC_ICON_NAME ${arg_ICON_NAME})
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(VELLMAR_RC_NAME ${name})
  set(VELLMAR_RC_FILE_NAME ${name}${suffix})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/resources/${target})
  set(VELLMAR_RC_MANIFEST ${folder}/program.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.manifest.in ${VELLMAR_RC_MANIFEST} @ONLY)
  set(VELLMAR_RC_INCLUDE "")
  if(arg_INCLUDE)
    get_filename_component(own ${arg_INCLUDE} NAME_WLE)
    configure_file(${arg_INCLUDE} ${folder}/${own} @ONLY)
    set(VELLMAR_RC_INCLUDE "#include \"${own}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/data/windows/program.rc.in ${folder}/program.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/program.rc)
  set_source_files_properties(${folder}/program.rc TARGET_DIRECTORY ${target} PROPERTIES
    OBJECT_DEPENDS "${VELLMAR_WINDOWS_ICON};${VELLMAR_RC_MANIFEST}")
  target_include_directories(${target} PRIVATE ${folder} ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(${target} vellmar-windows-icon)
endfunction()

# The same for the installer: scripts/windows hands this file to makensis (data/windows/vellmar.nsi).
configure_file(${PROJECT_SOURCE_DIR}/data/windows/installer.nsh.in ${CMAKE_BINARY_DIR}/installer.nsh @ONLY)
