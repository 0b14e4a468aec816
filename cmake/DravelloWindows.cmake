# Running the Windows build's tests on Linux: each test program starts under wine, in a wine
# prefix of the build tree (created by the first test, the fixture wine_prefix), with a timeout,
# as a wine start can hang once in a while; `ctest --repeat after-timeout:2` runs such a test once
# more.
find_program(DRAVELLO_WINE NAMES wine REQUIRED)
enable_language(RC)  # the program's icon and version (packaging/windows/Dravello.rc.in)
set(DRAVELLO_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
# Wine maps Windows' wide file names to Unix ones through the locale's character set: in the C
# locale (env -i, cron, a minimal container) a name such as "東.csv" cannot be made, so wine and
# the tests run in C.UTF-8, which glibc has built in, whatever locale started the build. It also
# fixes the ANSI code page the tests meet (1252, which has no "東").
set(DRAVELLO_WINE_ENV WINEPREFIX=${DRAVELLO_WINEPREFIX} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${DRAVELLO_WINE_ENV} ${DRAVELLO_WINE})
# Seconds a test program may take under wine: the parallel loader's test, the longest, has taken
# nearly three minutes on a busy machine, and a timeout that cuts a slow run would fail it twice.
set(DRAVELLO_WINE_TEST_TIMEOUT 900)

# The Qt tests' fonts, the Sans ones the Linux build's tests see (fonts-dejavu-core): on Windows
# Qt's offscreen platform reads a folder of fonts, with none of fontconfig's aliases, so it holds
# these alone.
set(DRAVELLO_WINE_FONTS ${CMAKE_BINARY_DIR}/fonts)
file(COPY /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
          /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
     DESTINATION ${DRAVELLO_WINE_FONTS})
set(DRAVELLO_WINE_SETUP ${CMAKE_COMMAND} -E env ${DRAVELLO_WINE_ENV}
    bash ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh ${DRAVELLO_WINE_FONTS})
add_test(NAME wine_prefix COMMAND ${DRAVELLO_WINE_SETUP})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600)

# libcsv's DLL (scripts/build-windows-deps.sh) beside the programs and the test programs.
find_file(DRAVELLO_CSV_DLL libcsv.dll HINTS ${DRAVELLO_WINDOWS_DEPS}/bin NO_CMAKE_FIND_ROOT_PATH)
if(DRAVELLO_CSV_DLL)
  file(COPY ${DRAVELLO_CSV_DLL} DESTINATION ${CMAKE_BINARY_DIR}/bin)
  file(COPY ${DRAVELLO_CSV_DLL} DESTINATION ${CMAKE_BINARY_DIR}/tests)
endif()

# A build folder made before the runtime was shared keeps the static link in its cache.
if(CMAKE_EXE_LINKER_FLAGS MATCHES "-static")
  set(CMAKE_EXE_LINKER_FLAGS "" CACHE STRING "Flags used by the linker" FORCE)
endif()

# The C++ runtime's DLLs, which every program and Qt's DLLs share, beside the programs and the
# test programs: from the compiler's own folders, as the compiler names them.
set(DRAVELLO_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
  endif()
  list(APPEND DRAVELLO_RUNTIME_DLLS ${path})
endforeach()
file(COPY ${DRAVELLO_RUNTIME_DLLS} DESTINATION ${CMAKE_BINARY_DIR}/bin)
file(COPY ${DRAVELLO_RUNTIME_DLLS} DESTINATION ${CMAKE_BINARY_DIR}/tests)

# Qt's DLLs and the plugins the program loads (the platforms and the style), beside the program
# and the test programs, where Qt looks for them first.
if(DRAVELLO_WINDOWS_QT)
  set(DRAVELLO_QT_DLLS)
  foreach(module Core Gui Widgets)
    list(APPEND DRAVELLO_QT_DLLS ${DRAVELLO_WINDOWS_QT}/bin/Qt6${module}.dll)
  endforeach()
  set(DRAVELLO_QT_PLUGINS platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll
      styles/qwindowsvistastyle.dll)
  foreach(dir bin tests)
    file(COPY ${DRAVELLO_QT_DLLS} DESTINATION ${CMAKE_BINARY_DIR}/${dir})
    foreach(plugin ${DRAVELLO_QT_PLUGINS})
      get_filename_component(plugin_dir ${plugin} DIRECTORY)
      file(COPY ${DRAVELLO_WINDOWS_QT}/plugins/${plugin}
           DESTINATION ${CMAKE_BINARY_DIR}/${dir}/${plugin_dir})
    endforeach()
  endforeach()
  file(COPY ${DRAVELLO_WINDOWS_QT}/bin/Qt6Test.dll DESTINATION ${CMAKE_BINARY_DIR}/tests)
endif()
