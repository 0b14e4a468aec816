# Micro-benchmarks of the data core (Google Benchmark): line parsing, result line formatting,
# whole-file loads and full filter scans, on databases generated in-process.
add_executable(core_bench ${CMAKE_CURRENT_LIST_DIR}/core_bench.cpp)
target_link_libraries(core_bench PRIVATE dravello::data dravello::warnings benchmark::benchmark)
target_include_directories(core_bench PRIVATE ${PROJECT_SOURCE_DIR})
