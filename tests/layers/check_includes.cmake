# Fails when a source file includes from a layer above its own. Each folder may include only
# from the folders below it:
#   src/app (the window) > src/app/pages > src/app/platform > src/app/controls > src/text and
#   src/config > src/data > src/data/tables > src/base; src/cli and src/import use src/data (the
#   CLI also the configuration and the importer); the window and the pages, which import lists in
#   the program, may use the importer too. src/base, the utilities, uses nothing of the project
#   above it; the built-in tables use only the utilities.
# The utilities, the core, the text library, the configuration file and the importer include no
# Qt header. Only the utilities and the core include the platform layer and its helpers in
# src/base/internal, and only the core its own helpers in src/data/internal.
# The Qt-free code (the utilities, the core, the text library, the configuration file, the
# importer and the CLI) makes its system calls through the platform layer only: no file of it but
# the layer's two forms, src/base/internal/platform_posix.cpp and platform_win32.cpp, includes a
# system header.
# Usage: cmake -DROOT=<folder holding src> -P check_includes.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()

# The include prefixes a folder may not use, by folder (longest folder first), as
# "folder|prefix,prefix,...", each prefix a regular expression.
set(layers
  "src/base|app/,cli/,config/,import/,text/,data/,Q"
  "src/data/tables|app/,cli/,config/,import/,text/,data/[a-z_]+\\.h,data/internal/,base/internal/,Q"
  "src/data|app/,cli/,config/,import/,text/,Q"
  "src/text|app/,cli/,config/,import/,base/internal/,data/internal/,Q"
  "src/config|app/,cli/,import/,text/,base/internal/,data/internal/,Q"
  "src/import|app/,cli/,config/,text/,base/internal/,data/internal/,Q"
  "src/cli|app/,text/,base/internal/,data/internal/"
  "src/app/controls|app/pages/,app/platform/,app/[a-z_]+\\.h,cli/,import/,base/internal/,data/internal/"
  "src/app/platform|app/pages/,app/[a-z_]+\\.h,cli/,import/,base/internal/,data/internal/"
  "src/app/pages|app/[a-z_]+\\.h,cli/,base/internal/,data/internal/"
  "src/app|cli/,base/internal/,data/internal/")

# The folders of the Qt-free code, the system headers they may not include (regular expressions
# of the whole name) and the files that may.
set(qt_free_folders src/base/ src/data/ src/text/ src/config/ src/import/ src/cli/)
set(system_headers
  "unistd\\.h" "fcntl\\.h" "sys/.*" "signal\\.h" "csignal" "[Ww]indows\\.h" "winbase\\.h"
  "io\\.h" "direct\\.h" "dirent\\.h" "process\\.h" "pwd\\.h" "grp\\.h" "poll\\.h"
  "dlfcn\\.h" "spawn\\.h" "termios\\.h" "pthread\\.h" "winsock2?\\.h")
set(platform_files src/base/internal/platform_posix.cpp src/base/internal/platform_win32.cpp)

file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
set(faults 0)
foreach(source IN LISTS sources)
  set(forbidden "")
  foreach(layer IN LISTS layers)
    string(REPLACE "|" ";" parts "${layer}")
    string(REPLACE "," ";" parts "${parts}")
    list(GET parts 0 folder)
    string(FIND "${source}" "${folder}/" at)
    if(at EQUAL 0)
      list(REMOVE_AT parts 0)
      set(forbidden ${parts})
      break()
    endif()
  endforeach()
  set(qt_free FALSE)
  foreach(folder IN LISTS qt_free_folders)
    string(FIND "${source}" "${folder}" at)
    if(at EQUAL 0)
      set(qt_free TRUE)
    endif()
  endforeach()
  list(FIND platform_files "${source}" platform_file)
  if(NOT platform_file EQUAL -1)
    set(qt_free FALSE)
  endif()
  if(NOT forbidden AND NOT qt_free)
    continue()
  endif()
  file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  if(qt_free)
    foreach(line IN LISTS includes)
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>")
        set(target "${CMAKE_MATCH_1}")
        foreach(header IN LISTS system_headers)
          if(target MATCHES "^${header}$")
            message(SEND_ERROR "${source} includes <${target}>, a system header outside the "
                               "platform layer")
            math(EXPR faults "${faults} + 1")
            break()
          endif()
        endforeach()
      endif()
    endforeach()
  endif()
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" target "${line}")
    foreach(prefix IN LISTS forbidden)
      if(target MATCHES "^${prefix}")
        message(SEND_ERROR "${source} includes ${target}, which its layer may not use")
        math(EXPR faults "${faults} + 1")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers")
endif()
