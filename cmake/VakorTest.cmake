# vakor_test(NAME SOURCES a_test.cpp ... LIBS lib ...): one GoogleTest executable registered with
# CTest. Tests that start the server find it through the VAKOR_SERVER_BIN environment variable.
function(vakor_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # The variables reach each test through `cmake -E env` run in front of it: gtest_discover_tests
  # (CMake 3.25) splits a PROPERTIES ENVIRONMENT value at every ";", so only its first variable
  # would arrive.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;VAKOR_SERVER_BIN=$<TARGET_FILE:VakorWebServer>;VAKOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};VAKOR_DEMO_BIN=$<TARGET_FILE:vakor-demo>;VAKOR_SECRET_BIN=$<TARGET_FILE:vakor-secret>")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()
