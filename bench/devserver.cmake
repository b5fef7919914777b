# The dev server's transport: kept-alive requests, and a new client among slow and idle ones.
racer_bench(bench_devserver tools_devserver Threads::Threads)
