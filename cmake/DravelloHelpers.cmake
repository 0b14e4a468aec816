# Warnings every target of ours compiles with.
add_library(dravello_warnings INTERFACE)
add_library(dravello::warnings ALIAS dravello_warnings)
target_compile_options(dravello_warnings INTERFACE -Wall -Wextra -Wpedantic)

# dravello_add_test(NAME SOURCES file... LIBS lib... [QT])
#   Builds one test executable from its sources, links the given libraries (and GoogleTest's main
#   unless QT is given) and the shared test helpers (tests/support), and registers it with CTest.
#   QT tests run on the offscreen platform; the Windows build's tests run under wine.
function(dravello_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} dravello::test_support dravello::warnings)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock)
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(CMAKE_CROSSCOMPILING AND WIN32)  # under wine (cmake/DravelloWindows.cmake)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix
                                            TIMEOUT ${DRAVELLO_WINE_TEST_TIMEOUT})
  endif()
endfunction()
