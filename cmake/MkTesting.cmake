# mk_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# One test executable per subsystem folder; ctest runs each as one test.
# Widget tests run offscreen; every test gets its own data folder set by
# the test itself, never the user's.
function(mk_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MK_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()

# mk_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
# Benchmarks are built with everything else but are not tests: run them by hand.
function(mk_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
