# The memo control beside QPlainTextEdit on a 900,000-line database (see memo_bench.cpp).
add_executable(memo_bench ${CMAKE_CURRENT_SOURCE_DIR}/memo_bench.cpp)
# GuiPrivate: the accessibility scenario switches the platform's accessibility on.
target_link_libraries(memo_bench PRIVATE dravello::controls Qt6::Test Qt6::GuiPrivate
                                         dravello::warnings)
set_target_properties(memo_bench PROPERTIES AUTOMOC ON)
if(TARGET gen_bin_db)
  add_dependencies(memo_bench gen_bin_db)
  target_compile_definitions(memo_bench PRIVATE DRAVELLO_GEN_BIN_DB="$<TARGET_FILE:gen_bin_db>")
endif()
