add_executable(bench_files ${CMAKE_CURRENT_LIST_DIR}/FilesBench.cpp)
target_link_libraries(bench_files PRIVATE rm9_files benchmark::benchmark)

# Peak memory and time of "Запись" and of loading for a long run (Linux).
add_executable(bench_files_memory ${CMAKE_CURRENT_LIST_DIR}/GraphFilesMemory.cpp)
target_link_libraries(bench_files_memory PRIVATE rm9_files)
