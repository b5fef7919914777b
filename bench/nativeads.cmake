# The native-ads client against a loopback ad network, and its per-frame tracking.
racer_bench(bench_nativeads engine_nativeads engine_http engine_physics engine_render engine_core
  httplib::httplib nlohmann_json::nlohmann_json fmt::fmt Threads::Threads)
target_sources(bench_nativeads PRIVATE
  ${CMAKE_SOURCE_DIR}/tests/engine/nativeads/fake_network.cpp
  ${CMAKE_SOURCE_DIR}/tests/engine/http/test_images.cpp)
target_include_directories(bench_nativeads PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/nativeads
  ${CMAKE_SOURCE_DIR}/tests/engine/http)
target_link_libraries(bench_nativeads PRIVATE stb::headers)
