racer_bench(bench_physics_step engine_core engine_physics race_vehicles racer_scenes PkgConfig::BULLET)
# The bare Bullet world drives with our layer's tyre model, so that the two differ only by the layer.
target_include_directories(bench_physics_step PRIVATE ${PROJECT_SOURCE_DIR}/engine/physics/src)
racer_bench(bench_physics_race engine_core engine_physics racer_scenes)
racer_bench(bench_physics_rays engine_core engine_physics PkgConfig::BULLET)
target_include_directories(bench_physics_rays PRIVATE ${PROJECT_SOURCE_DIR}/engine/physics/src)
