# Run when installing (data/CMakeLists.txt): writes a desktop entry for the prefix being installed
# to, then installs it. Given: template, entry (where to write it first), program (the program it
# starts, relative to the prefix), datadir (likewise) and entryFolder (under datadir).
set(program "${CMAKE_INSTALL_PREFIX}/${program}")
# Backslashes in string values are escaped.
string(REPLACE "\\" "\\\\" VELLMAR_TRY_EXEC "${program}")
# An Exec path with characters the desktop entry format reserves is quoted, its own quotes,
# backquotes, dollars and backslashes escaped, then every backslash escaped again as in any
# string value; a percent sign is doubled, as it would start a field code.
if(program MATCHES "[^A-Za-z0-9/._+-]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" escaped "${program}")
  string(REPLACE "\\" "\\\\" escaped "${escaped}")
  string(REPLACE "%" "%%" escaped "${escaped}")
  set(VELLMAR_EXEC "\"${escaped}\"")
else()
  set(VELLMAR_EXEC "${program}")
endif()
# The demo reads its maps from its working folder: the installed ones.
string(REPLACE "\\" "\\\\" VELLMAR_MAPS_PATH "${CMAKE_INSTALL_PREFIX}/${datadir}/vellmar")
configure_file("${template}" "${entry}" @ONLY)
file(INSTALL "${entry}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${datadir}/${entryFolder}")
