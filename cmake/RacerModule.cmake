# racer_test(NAME name SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(racer_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # Batches of test files share one translation unit: gtest, json and fmt are parsed once per batch (faster CI builds).
  set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE RACER_ASSETS_DIR="${RACER_ASSETS_DIR}")
  # A test's own code is neither shipped nor timed: unoptimised, it compiles in about half the time.
  # The libraries under test keep the build's flags.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${T_NAME} PRIVATE -O0)
  endif()
  # Under the sanitizers a test's own code keeps AddressSanitizer only: the undefined-behaviour
  # checks are for the libraries under test (their sources keep them), and on the tests' templates
  # of gtest and JSON they cost a third of the build.
  if(RACER_SANITIZE)
    target_compile_options(${T_NAME} PRIVATE -fno-sanitize=undefined,float-cast-overflow)
  endif()
  # Labelled with its program, so `ctest -L <program>` runs one program's tests.
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${T_NAME})
endfunction()

# racer_xvfb_test(NAME name TARGET target [TIMEOUT seconds] [ARGS ...]): runs a test program that
# needs a display under a virtual one, so machines without a display (CI) still run it. Labelled
# display, so a run that has none to give (the ARM64 build under qemu) leaves it out.
function(racer_xvfb_test)
  cmake_parse_arguments(X "" "NAME;TARGET;TIMEOUT" "ARGS" ${ARGN})
  if(NOT X_TIMEOUT)
    set(X_TIMEOUT 300)
  endif()
  find_program(XVFB_RUN xvfb-run REQUIRED)
  add_test(NAME ${X_NAME} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:${X_TARGET}> ${X_ARGS})
  # The display stack (libdbus, Mesa's driver) keeps a few allocations to the end: no leak check here.
  set_tests_properties(${X_NAME} PROPERTIES TIMEOUT ${X_TIMEOUT} LABELS display ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endfunction()
