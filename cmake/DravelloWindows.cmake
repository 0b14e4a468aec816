# Running the Windows build's tests on Linux: each test program starts under wine, in a wine
# prefix of the build tree (created by the first test, the fixture wine_prefix), with a timeout,
# as a wine start can hang once in a while; `ctest --repeat after-timeout:2` runs such a test once
# more.
find_program(DRAVELLO_WINE NAMES wine REQUIRED)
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

add_test(NAME wine_prefix
         COMMAND ${CMAKE_COMMAND} -E env ${DRAVELLO_WINE_ENV}
                 bash ${PROJECT_SOURCE_DIR}/scripts/wine-prefix.sh)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600)

# libcsv's DLL (scripts/build-windows-deps.sh) beside the programs and the test programs.
find_file(DRAVELLO_CSV_DLL libcsv.dll HINTS ${DRAVELLO_WINDOWS_DEPS}/bin NO_CMAKE_FIND_ROOT_PATH)
if(DRAVELLO_CSV_DLL)
  file(COPY ${DRAVELLO_CSV_DLL} DESTINATION ${CMAKE_BINARY_DIR}/bin)
  file(COPY ${DRAVELLO_CSV_DLL} DESTINATION ${CMAKE_BINARY_DIR}/tests)
endif()
