# Generators of the CLI's benchmark inputs and of the demo database (see bench/README.md).
find_package(CLI11 CONFIG QUIET)

foreach(generator gen_bin_db gen_lookup_input gen_transactions)
  add_executable(${generator} ${CMAKE_CURRENT_SOURCE_DIR}/${generator}.cpp)
  target_link_libraries(${generator} PRIVATE dravello::data dravello::warnings)
  target_include_directories(${generator} PRIVATE ${PROJECT_SOURCE_DIR})
  if(TARGET CLI11::CLI11)
    target_link_libraries(${generator} PRIVATE CLI11::CLI11)
  endif()
endforeach()
