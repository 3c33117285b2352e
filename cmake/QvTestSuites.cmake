# Registers a GoogleTest program with CTest as one test per suite: each suite
# runs in a process of its own (--gtest_filter=Suite.*), its cases one after
# another. Starting a process that loads Qt and the project's libraries costs
# more than most cases, so a process per case spent most of the test run on
# starting processes.
#
# The suites are listed right after the program links (in the build, in
# parallel with the rest of it) into a file that CTest includes.

set(QV_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QvListTestSuites.cmake")

function(qv_add_test_suites target)
  cmake_parse_arguments(arg "" "TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 1500)
  endif()
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            "-DPROGRAM=$<TARGET_FILE:${target}>"
            "-DOUTPUT=${tests_file}"
            "-DENVIRONMENT=${arg_ENVIRONMENT}"
            "-DTIMEOUT=${arg_TIMEOUT}"
            -P "${QV_TEST_SUITES_SCRIPT}"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS \"${tests_file}\")\n"
    "  include(\"${tests_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT \"${target}_NOT_BUILT\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
