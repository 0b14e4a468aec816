# The importer's benchmark input: gen_bin_list rewrites a database file as a bin-list CSV list,
# which bench/import_bench.sh times dravello-cli import on (see bench/README.md).
find_package(CLI11 CONFIG QUIET)

add_executable(gen_bin_list ${CMAKE_CURRENT_LIST_DIR}/gen_bin_list.cpp)
target_link_libraries(gen_bin_list PRIVATE dravello::data dravello::warnings)
target_include_directories(gen_bin_list PRIVATE ${PROJECT_SOURCE_DIR})
if(TARGET CLI11::CLI11)
  target_link_libraries(gen_bin_list PRIVATE CLI11::CLI11)
endif()
