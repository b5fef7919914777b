# The log page's physics step on a long page against a short one.
racer_bench(bench_logpage devtools_logpage engine_core engine_ui engine_render)
target_include_directories(bench_logpage PRIVATE ${CMAKE_SOURCE_DIR}/tests/devtools/logpage)
