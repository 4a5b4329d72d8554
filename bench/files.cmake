add_executable(bench_files ${CMAKE_CURRENT_LIST_DIR}/FilesBench.cpp)
target_link_libraries(bench_files PRIVATE rm9_files benchmark::benchmark)
