# The billboard's programmatic path against a loopback bidder, and the markup reader.
racer_bench(bench_display adkit_display adkit_services tools_devserver engine_core engine_http engine_json
  engine_render fmt::fmt)
target_sources(bench_display PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/adkit/display/display_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/adkit/services/kit_test_support.cpp
  ${CMAKE_SOURCE_DIR}/tests/engine/http/test_images.cpp)
target_include_directories(bench_display PRIVATE ${CMAKE_SOURCE_DIR}/tests/adkit/display
  ${CMAKE_SOURCE_DIR}/tests/adkit/services ${CMAKE_SOURCE_DIR}/tests/engine/http)
target_link_libraries(bench_display PRIVATE stb::headers)
# A race frame with every billboard's bid in flight, and with every billboard and placement showing a
# native ad, each against the same scene with the ads off.
racer_bench(bench_kit_frame scenes race_rules race_vehicles adkit_display adkit_services tools_devserver
  engine_core engine_http engine_nativeads engine_physics engine_render fmt::fmt)
target_sources(bench_kit_frame PRIVATE ${CMAKE_SOURCE_DIR}/tests/adkit/services/kit_test_support.cpp)
target_include_directories(bench_kit_frame PRIVATE ${CMAKE_SOURCE_DIR}/tests/adkit/services)
