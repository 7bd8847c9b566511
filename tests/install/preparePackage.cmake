# ctest's fixture for package_test: the package named in the environment's VELLMAR_PACKAGE (the
# release package scripts/package made), else one made by CPack from the build tree BUILD, copied
# into PLACE and unpacked with dpkg-deb -x into PLACE/unpacked.
file(REMOVE_RECURSE "${PLACE}")
file(MAKE_DIRECTORY "${PLACE}")
if(NOT "$ENV{VELLMAR_PACKAGE}" STREQUAL "")
  file(COPY "$ENV{VELLMAR_PACKAGE}" DESTINATION "${PLACE}")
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
file(GLOB package "${PLACE}/*.deb")
execute_process(COMMAND dpkg-deb -x "${package}" "${PLACE}/unpacked" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x ${package} failed: ${status}")
endif()
