# Peak memory and time of the spreadsheet export for a long run (Linux).
add_executable(bench_export_memory ${CMAKE_CURRENT_LIST_DIR}/ExportMemory.cpp)
target_link_libraries(bench_export_memory PRIVATE rm9_dataexport)
