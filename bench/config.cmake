# The configuration's selector lists at the largest counts allowed, read by the program's
# start-up load.
add_executable(selector_lists_bench ${CMAKE_CURRENT_SOURCE_DIR}/selector_lists_bench.cpp)
target_link_libraries(selector_lists_bench PRIVATE dravello::app dravello::warnings)
set_target_properties(selector_lists_bench PROPERTIES AUTOMOC ON)
target_compile_definitions(selector_lists_bench PRIVATE
  DRAVELLO_DEMO_DATABASE="${PROJECT_SOURCE_DIR}/data/bins_iso_demo.csv")

# IniFile::WriteLists of the three lists, new keys and replaced values.
add_executable(ini_lists_bench ${CMAKE_CURRENT_SOURCE_DIR}/ini_lists_bench.cpp)
target_link_libraries(ini_lists_bench PRIVATE dravello::config dravello::warnings)
