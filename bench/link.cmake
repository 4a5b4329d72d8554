# Frame decoder throughput, and the CPU a link takes while its device is away.
add_executable(bench_decoder ${CMAKE_CURRENT_LIST_DIR}/DecoderBench.cpp)
target_link_libraries(bench_decoder PRIVATE rm9_link benchmark::benchmark)

add_executable(bench_decoder_device_loss ${CMAKE_CURRENT_LIST_DIR}/DecoderDeviceLossCpu.cpp)
target_link_libraries(bench_decoder_device_loss PRIVATE rm9_link_ui)

# Resident memory and measurements per second of the whole program's receive
# path, fed by the simulator (a box held open, or flat out).
if(UNIX)
  add_executable(bench_link_memory ${CMAKE_CURRENT_LIST_DIR}/LinkMemory.cpp)
  target_link_libraries(bench_link_memory PRIVATE rm9_app_ui)
  add_dependencies(bench_link_memory rm9-sim)
  # Error boxes a noisy line shows to a user who reads each one.
  add_executable(bench_noisy_line_boxes ${CMAKE_CURRENT_LIST_DIR}/NoisyLineBoxes.cpp)
  target_link_libraries(bench_noisy_line_boxes PRIVATE rm9_app_ui)
  add_dependencies(bench_noisy_line_boxes rm9-sim)
endif()
