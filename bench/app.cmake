# The road of one measurement and the chart: dispatch throughput, replot time,
# append cost and memory per point.
add_executable(bench_dispatch ${CMAKE_CURRENT_LIST_DIR}/DispatchBench.cpp)
target_link_libraries(bench_dispatch PRIVATE rm9_app_ui benchmark::benchmark rm9_gui_bench_main)

add_executable(bench_chart ${CMAKE_CURRENT_LIST_DIR}/ChartBench.cpp)
target_link_libraries(bench_chart PRIVATE rm9_app_ui benchmark::benchmark Qt6::Test)
