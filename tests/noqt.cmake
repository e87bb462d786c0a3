# Refuses a Qt include (or an include of the Qt layers) in the engine, the application logic and
# the browser's data side. Run as a test:
#   cmake -DROOT=<project root> -DFILES="a.cpp|b.h|..." -P noqt.cmake
# FILES are the browser data side's sources; their headers are checked with them. Every file
# under engine/ and app/ is checked.
file(GLOB_RECURSE checked "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp" "${ROOT}/app/*.h"
     "${ROOT}/app/*.cpp")
string(REPLACE "|" ";" browser_files "${FILES}")
list(FILTER browser_files INCLUDE REGEX "\\.(cpp|h)$")
foreach(f IN LISTS browser_files)
  get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${ROOT}/browser")
  list(APPEND checked "${abs}")
  string(REGEX REPLACE "\\.cpp$" ".h" header "${abs}")
  if(EXISTS "${header}")
    list(APPEND checked "${header}")
  endif()
endforeach()
list(REMOVE_DUPLICATES checked)
set(bad "")
foreach(f IN LISTS checked)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q|ui/|forms/|browser/qvedit\\.h)")
  if(lines)
    list(APPEND bad "${f}: ${lines}")
  endif()
endforeach()
list(LENGTH checked n)
if(bad)
  string(REPLACE ";" "\n" text "${bad}")
  message(FATAL_ERROR "Qt below the windows:\n${text}")
endif()
if(n LESS 50)
  message(FATAL_ERROR "only ${n} files found to check under ${ROOT}")
endif()
message(STATUS "${n} files free of Qt")
