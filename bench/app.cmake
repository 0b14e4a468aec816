# The program's window driven offscreen on a generated 900,000-line database: start-up load,
# a filter run listing every record, and a lookup of 1,000,000 card numbers.
if(TARGET gen_bin_db AND TARGET gen_lookup_input)
  add_executable(app_bench ${CMAKE_CURRENT_SOURCE_DIR}/app_bench.cpp)
  target_link_libraries(app_bench PRIVATE dravello::app dravello::warnings)
  set_target_properties(app_bench PROPERTIES AUTOMOC ON)
  target_compile_definitions(app_bench PRIVATE
    DRAVELLO_GEN_BIN_DB="$<TARGET_FILE:gen_bin_db>"
    DRAVELLO_GEN_LOOKUP_INPUT="$<TARGET_FILE:gen_lookup_input>")
  add_dependencies(app_bench gen_bin_db gen_lookup_input)
endif()
