# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the POSIX thread model, so that
# std::thread works). The C++ runtime is the compiler's DLLs (libstdc++-6, libgcc_s_seh-1,
# libwinpthread-1), shared by the programs, the tests and Qt's DLLs, so that no object crosses
# two copies of it; cmake/DravelloWindows.cmake puts them beside the programs. Tests run under
# wine through CMake's cross-compiling emulator.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DRAVELLO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DRAVELLO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DRAVELLO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DRAVELLO_MINGW_TRIPLE}-windres)
set(CMAKE_STRIP ${DRAVELLO_MINGW_TRIPLE}-strip CACHE FILEPATH "strip for Windows programs")

set(CMAKE_FIND_ROOT_PATH /usr/${DRAVELLO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)


# The libraries built for Windows by scripts/build-windows-deps.sh (GoogleTest, libcsv, the CLI11
# headers), when their prefix is given as DRAVELLO_WINDOWS_DEPS.
if(DRAVELLO_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${DRAVELLO_WINDOWS_DEPS})
  list(APPEND CMAKE_PREFIX_PATH ${DRAVELLO_WINDOWS_DEPS})
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${DRAVELLO_WINDOWS_DEPS}/include)
endif()

# Qt for Windows from the same script, when its prefix is given as DRAVELLO_WINDOWS_QT: its
# libraries from there, its tools (moc, rcc, uic) the host's, as its own qt.toolchain.cmake has it.
if(DRAVELLO_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${DRAVELLO_WINDOWS_QT})
  list(APPEND CMAKE_PREFIX_PATH ${DRAVELLO_WINDOWS_QT})
  set(QT_HOST_PATH /usr CACHE PATH "The host's Qt, whose tools the Windows build runs")
  execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE multiarch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${multiarch}/cmake CACHE PATH "The host Qt's CMake files")
endif()
