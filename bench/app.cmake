# The road of one measurement and the chart: dispatch throughput, replot time,
# append cost and memory per point.
add_executable(bench_dispatch ${CMAKE_CURRENT_LIST_DIR}/DispatchBench.cpp)
target_link_libraries(bench_dispatch PRIVATE rm9_app_ui benchmark::benchmark rm9_gui_bench_main)

add_executable(bench_chart ${CMAKE_CURRENT_LIST_DIR}/ChartBench.cpp)
target_link_libraries(bench_chart PRIVATE rm9_app_ui benchmark::benchmark Qt6::Test)

# The whole program under load, fed by the simulator through a pseudo-terminal.
if(TARGET rm9-sim)
  add_executable(rm9-loadmeter ${CMAKE_CURRENT_LIST_DIR}/LoadMeter.cpp)
  target_link_libraries(rm9-loadmeter PRIVATE rm9_app_ui)
  target_compile_definitions(rm9-loadmeter PRIVATE RM9_SIM_PATH="$<TARGET_FILE:rm9-sim>")
  add_dependencies(rm9-loadmeter rm9-sim)
endif()

# One display frame of a recording at the line rate, in the real main window.
if(TARGET rm9-sim)
  add_executable(bench_live_frame ${CMAKE_CURRENT_LIST_DIR}/LiveFrameBench.cpp
                 ${PROJECT_SOURCE_DIR}/tools/rm9-sim/Simulator.cpp)
  target_include_directories(bench_live_frame PRIVATE ${PROJECT_SOURCE_DIR}/tools/rm9-sim)
  target_link_libraries(bench_live_frame PRIVATE rm9_app_ui benchmark::benchmark rm9_gui_bench_main)
endif()

# The changing texts of one display frame, painted by QLabel and by SteadyLabel.
add_executable(bench_labels ${CMAKE_CURRENT_LIST_DIR}/LabelBench.cpp)
target_link_libraries(bench_labels PRIVATE rm9_app_ui benchmark::benchmark rm9_gui_bench_main)

# What the next start would find in crash journals (for the figure scripts).
add_executable(rm9-journal-info ${CMAKE_CURRENT_LIST_DIR}/JournalInfo.cpp)
target_link_libraries(rm9-journal-info PRIVATE rm9_journal)
