# Printing and exporting the chart with eight graphs of a million points each.
if(TARGET rm9_chartoutput_ui AND TARGET rm9_channels_ui)
  add_executable(bench_chartoutput ${CMAKE_CURRENT_LIST_DIR}/ChartOutputBench.cpp)
  target_link_libraries(bench_chartoutput PRIVATE rm9_chartoutput_ui rm9_channels_ui benchmark::benchmark)
endif()
