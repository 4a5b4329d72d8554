# Measurement table: cost of the dispatch's cell writes, with and without the
# table window repainting them.
add_executable(bench_table ${CMAKE_CURRENT_LIST_DIR}/TableBench.cpp)
target_link_libraries(bench_table PRIVATE rm9_table_ui benchmark::benchmark rm9_gui_bench_main)
