# The log console: one logged message and one drawn frame, with few and with many entries collected.
racer_bench(bench_console devtools_console engine_core engine_render engine_ui)
