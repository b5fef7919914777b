racer_bench(bench_physics_step engine_core engine_physics race_vehicles scenes PkgConfig::BULLET)
# The bare Bullet world drives with our layer's tyre model, so that the two differ only by the layer.
target_include_directories(bench_physics_step PRIVATE ${PROJECT_SOURCE_DIR}/engine/physics/src)
racer_bench(bench_physics_race engine_core engine_physics scenes)
racer_bench(bench_physics_rays engine_core engine_physics PkgConfig::BULLET)
target_include_directories(bench_physics_rays PRIVATE ${PROJECT_SOURCE_DIR}/engine/physics/src)
# The fair comparison stands only while both worlds drive alike: a check, not a timing.
add_test(NAME BenchPhysicsStep.BothWorldsDriveAlike
         COMMAND bench_physics_step --benchmark_filter=OursVsBareBullet --benchmark_min_time=0.01)
set_tests_properties(BenchPhysicsStep.BothWorldsDriveAlike PROPERTIES FAIL_REGULAR_EXPRESSION "ERROR OCCURRED|differ")
