# vakor_test(NAME SOURCES a_test.cpp ... LIBS lib ... [WHOLE]): one GoogleTest executable
# registered with CTest. Tests that start the server find it through the VAKOR_SERVER_BIN
# environment variable; demo installations are generated once per size, seed and day into the
# build tree's test-demo-cache and copied from there.
#
# Each test is a CTest entry of its own, run in a process of its own, unless WHOLE: then the
# executable is one entry, so that a suite's costly set-up (a server over a demo installation
# that its tests share) runs once rather than once per test.
function(vakor_test name)
  cmake_parse_arguments(ARG "WHOLE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The variables reach each test through `cmake -E env` run in front of it: gtest_discover_tests
  # (CMake 3.25) splits a PROPERTIES ENVIRONMENT value at every ";", so only its first variable
  # would arrive.
  set(environment
    "VAKOR_SERVER_BIN=$<TARGET_FILE:VakorWebServer>;VAKOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};VAKOR_DEMO_BIN=$<TARGET_FILE:vakor-demo>;VAKOR_SECRET_BIN=$<TARGET_FILE:vakor-secret>;VAKOR_TEST_DEMO_CACHE=${CMAKE_BINARY_DIR}/test-demo-cache")
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${environment}")
  if(ARG_WHOLE)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E env ${environment} $<TARGET_FILE:${name}>)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
  endif()
endfunction()
