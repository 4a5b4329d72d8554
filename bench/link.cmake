# Frame decoder throughput, and the CPU a link takes while its device is away.
add_executable(bench_decoder ${CMAKE_CURRENT_LIST_DIR}/DecoderBench.cpp)
target_link_libraries(bench_decoder PRIVATE rm9_link benchmark::benchmark)

add_executable(bench_decoder_device_loss ${CMAKE_CURRENT_LIST_DIR}/DecoderDeviceLossCpu.cpp)
target_link_libraries(bench_decoder_device_loss PRIVATE rm9_link_ui)
