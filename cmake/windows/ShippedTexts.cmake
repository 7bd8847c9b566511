# The texts beside the Windows programs, in the zip and the installation alike: Vellmar's
# license, the notices of the libraries the programs hold (each the copyright file of the
# Debian package it was built from) and a short read-me. Written with Windows' line ends.

# The copyright files, from the packages the cross build compiles and links: freeglut's from its
# sources, which scripts/windows installs with the library.
set(VELLMAR_NOTICE_FILES
  FREEGLUT ${VELLMAR_WINDOWS_PREFIX}/share/doc/freeglut/copyright
  CLI11 /usr/share/doc/libcli11-dev/copyright
  STB /usr/share/doc/libstb-dev/copyright
  ZLIB /usr/share/doc/libz-mingw-w64-dev/copyright
  MINGW /usr/share/doc/mingw-w64-x86-64-dev/copyright
)

set(shippedTexts ${CMAKE_BINARY_DIR}/shipped)

# Writes the template, its @VARIABLES@ replaced, into shipped/NAME with "\r\n" line ends and,
# where it holds more than ASCII, the byte order mark by which every Notepad reads it as UTF-8;
# an unchanged file is left as it is.
function(vellmar_write_windows_text name template)
  string(CONFIGURE "${template}" text @ONLY)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(REGEX MATCH "[^\t\r\n -~]" beyondAscii "${text}")
  if(beyondAscii)
    string(ASCII 239 187 191 byteOrderMark)
    string(PREPEND text "${byteOrderMark}")
  endif()
  set(output ${shippedTexts}/${name})
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
endfunction()

set(notices ${VELLMAR_NOTICE_FILES})
while(notices)
  list(POP_FRONT notices key path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${path} is missing: its notice must ship with the Windows programs")
  endif()
  file(READ ${path} VELLMAR_NOTICE_${key})
  string(STRIP "${VELLMAR_NOTICE_${key}}" VELLMAR_NOTICE_${key})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
endwhile()

foreach(template LICENSE.txt NOTICES.txt README.txt)
  if(template STREQUAL "LICENSE.txt")
    set(source ${PROJECT_SOURCE_DIR}/LICENSE)
  else()
    set(source ${PROJECT_SOURCE_DIR}/data/windows/${template}.in)
  endif()
  file(READ ${source} text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  vellmar_write_windows_text(${template} "${text}")
  install(FILES ${shippedTexts}/${template} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
