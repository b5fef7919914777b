racer_bench(bench_render_frame engine_render race_cameras racer_scenes)
target_include_directories(bench_render_frame PRIVATE ${PROJECT_SOURCE_DIR}/tests/race/cameras)
