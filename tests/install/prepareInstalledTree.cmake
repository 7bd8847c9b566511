# ctest's fixture for installed_tree_test: installs the build tree BUILD under PLACE/first place
# (the blank on purpose), then moves the whole tree to PLACE/moved/tree.
file(REMOVE_RECURSE "${PLACE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PLACE}/first place"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed: ${status}")
endif()
file(MAKE_DIRECTORY "${PLACE}/moved")
file(RENAME "${PLACE}/first place" "${PLACE}/moved/tree")
