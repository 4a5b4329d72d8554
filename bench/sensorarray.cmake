# Sensor-array: cost of a captured measurement (store and grid redraw) and of
# the longest "Результат" (a dV that no row pair holds).
add_executable(bench_sensorarray ${CMAKE_CURRENT_LIST_DIR}/SensorArrayBench.cpp)
target_link_libraries(bench_sensorarray PRIVATE rm9_sensorarray_ui benchmark::benchmark rm9_gui_bench_main)
