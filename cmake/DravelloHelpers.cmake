# Warnings every target of ours compiles with.
add_library(dravello_warnings INTERFACE)
add_library(dravello::warnings ALIAS dravello_warnings)
target_compile_options(dravello_warnings INTERFACE -Wall -Wextra -Wpedantic)

# dravello_add_test(NAME SOURCES file... LIBS lib... [QT])
#   Builds one test executable from its sources, links the given libraries (and GoogleTest's main
#   unless QT is given) and the shared test helpers (tests/support), and registers it with CTest.
#   QT tests run on the offscreen platform.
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
endfunction()

# dravello_use_dpkg_buildflags()
#   Compiles and links every target below with the flags dpkg-buildflags gives for Debian's
#   packages (CPPFLAGS and CXXFLAGS when compiling, LDFLAGS when linking), asking for all of its
#   hardening features when DEB_BUILD_MAINT_OPTIONS is not set, and builds position-independent
#   executables. dpkg-buildflags runs in the source folder, whose path it maps out of the debug
#   information.
function(dravello_use_dpkg_buildflags)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
  else()
    set(maint_options "hardening=+all")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${maint_options}"
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${kind} ${flags})
  endforeach()
  add_compile_options(${CPPFLAGS} ${CXXFLAGS})
  add_link_options(${LDFLAGS})
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON PARENT_SCOPE)
  message(STATUS "Package build flags: ${CPPFLAGS} ${CXXFLAGS}; linking: ${LDFLAGS}")
endfunction()
