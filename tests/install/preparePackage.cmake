# ctest's fixture for package_test: the packages named in the environment's VELLMAR_PACKAGE, a
# list (the release packages scripts/package made), else those made by CPack from the build tree
# BUILD, copied into PLACE. The main package alone is unpacked with dpkg-deb -x into
# PLACE/unpacked, as a desktop installs it without clips; both into PLACE/with-clips.
file(REMOVE_RECURSE "${PLACE}")
file(MAKE_DIRECTORY "${PLACE}")
if(NOT "$ENV{VELLMAR_PACKAGE}" STREQUAL "")
  set(given "$ENV{VELLMAR_PACKAGE}")
  file(COPY ${given} DESTINATION "${PLACE}")
else()
  # CPack's working folder goes under PLACE, so packing never writes into the build tree.
  execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD}/CPackConfig.cmake" -B "${PLACE}/pack"
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cpack failed: ${status}")
  endif()
  file(GLOB made "${PLACE}/pack/*.deb")
  file(COPY ${made} DESTINATION "${PLACE}")
  file(REMOVE_RECURSE "${PLACE}/pack")
endif()
file(GLOB main "${PLACE}/vellmar_*.deb")
file(GLOB clips "${PLACE}/vellmar-clips_*.deb")
if(NOT main OR NOT clips)
  message(FATAL_ERROR "expected vellmar_*.deb and vellmar-clips_*.deb in ${PLACE}")
endif()
foreach(step IN ITEMS "${main}:unpacked" "${main}:with-clips" "${clips}:with-clips")
  string(REGEX MATCH "^(.*):([^:]*)$" ignored "${step}")
  execute_process(COMMAND dpkg-deb -x "${CMAKE_MATCH_1}" "${PLACE}/${CMAKE_MATCH_2}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${CMAKE_MATCH_1} failed: ${status}")
  endif()
endforeach()
