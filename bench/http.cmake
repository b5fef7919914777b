racer_bench(bench_http engine_http)
target_link_libraries(bench_http PRIVATE stb::headers)
