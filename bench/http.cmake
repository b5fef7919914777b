pkg_check_modules(STB REQUIRED stb)
racer_bench(bench_http engine_http)
target_include_directories(bench_http SYSTEM PRIVATE ${STB_INCLUDE_DIRS})
