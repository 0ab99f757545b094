# vakor_test(NAME SOURCES a_test.cpp ... LIBS lib ...): one GoogleTest executable registered with
# CTest. Tests that start the server find it through the VAKOR_SERVER_BIN environment variable.
function(vakor_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "VAKOR_SERVER_BIN=$<TARGET_FILE:VakorWebServer>;VAKOR_SOURCE_DIR=${PROJECT_SOURCE_DIR};VAKOR_DEMO_BIN=$<TARGET_FILE:vakor-demo>;VAKOR_SECRET_BIN=$<TARGET_FILE:vakor-secret>"
    DISCOVERY_TIMEOUT 30)
endfunction()
