# Every include and every link points down the layers. Run as a test:
#   cmake -DROOT=<project root> [-DLINKS=<link list>] -P layers.cmake
# One table below says which folder may include which. A folder's C++ files may include only the
# folders of its row (an include names its folder first: "engine/dbobject.h"); the lower folders
# include no Qt at all. LINKS is the list of the project's target links written at configure time
# (one "target|folder|linked target|linked folder" a line); a target may link only targets of the
# folders of its row. Failures name the file and line or the target and the link that runs up.

cmake_minimum_required(VERSION 3.25)

# The layers from the bottom up. "*" allows every folder (the programs and checks at the top).
set(layer_engine engine)
set(layer_base base)
set(layer_browser engine base browser)
set(layer_app engine base browser app)
# The user's log sits on the award application; app/ never includes it.
set(layer_userlog engine base browser app userlog)
set(layer_ui base ui)
set(layer_browserqt engine base browser app ui browserqt)
set(layer_forms engine base browser app userlog ui browserqt forms)
set(layer_tools *)
set(layer_resources *)
set(layer_bench *)
set(layer_tests *)
set(layers engine base browser app userlog ui browserqt forms tools resources bench tests)
# Below the platform layer nothing knows Qt.
set(qt_free engine base browser app userlog)

set(faults "")

# True when folder `from` may use folder `to`.
function(layer_allows from to result)
  set(row "${layer_${from}}")
  if("*" IN_LIST row OR to IN_LIST row)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The 1-based number of the first line of `file` that holds `text`.
function(line_of file text result)
  file(READ "${file}" content)
  string(FIND "${content}" "${text}" at)
  string(SUBSTRING "${content}" 0 ${at} before)
  string(REGEX MATCHALL "\n" breaks "${before}")
  list(LENGTH breaks n)
  math(EXPR n "${n} + 1")
  set(${result} ${n} PARENT_SCOPE)
endfunction()

# Adds a fault at an include line of a file, with its line number.
function(add_fault file line why)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  line_of("${file}" "${line}" number)
  string(STRIP "${line}" shown)
  set(faults "${faults}\n  ${rel}:${number}: ${shown}: ${why}" PARENT_SCOPE)
endfunction()

# Checks the includes of one file of folder `layer`.
function(check_file file layer)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" name "${line}")
    string(REGEX MATCH "^[^/]*" top "${name}")
    if(top IN_LIST layers)
      layer_allows(${layer} ${top} ok)
      if(NOT ok)
        string(REPLACE ";" " " row "${layer_${layer}}")
        add_fault("${file}" "${line}" "upward include: ${layer}/ may include only ${row}")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"")
      add_fault("${file}" "${line}"
                "not written from the project root (no known folder first)")
    elseif(layer IN_LIST qt_free AND name MATCHES "^Q")
      add_fault("${file}" "${line}" "Qt in ${layer}/, which stays free of Qt")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

# Every folder of the table, file by file.
set(count 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  list(LENGTH files n)
  math(EXPR count "${count} + ${n}")
  foreach(f IN LISTS files)
    check_file("${f}" ${layer})
  endforeach()
endforeach()

# A folder with C++ sources that the table does not know is a fault too (build trees excepted).
file(GLOB tops LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
foreach(top IN LISTS tops)
  if(IS_DIRECTORY "${ROOT}/${top}" AND NOT top IN_LIST layers AND NOT top MATCHES "^\\."
     AND NOT EXISTS "${ROOT}/${top}/CMakeCache.txt")
    file(GLOB_RECURSE strays "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
    if(strays)
      set(faults "${faults}\n  ${top}/: C++ sources in a folder without a row in the layer table")
    endif()
  endif()
endforeach()

# The target links, with the same table.
set(nlinks 0)
if(LINKS)
  file(STRINGS "${LINKS}" links)
  list(LENGTH links nlinks)
  foreach(link IN LISTS links)
    string(REPLACE "|" ";" parts "${link}")
    list(GET parts 0 target)
    list(GET parts 1 from)
    list(GET parts 2 linked)
    list(GET parts 3 to)
    if(NOT from IN_LIST layers OR NOT to IN_LIST layers)
      string(APPEND faults "\n  target ${target} (${from}/) links ${linked} (${to}/): "
             "folder without a row in the layer table")
      continue()
    endif()
    layer_allows(${from} ${to} ok)
    if(NOT ok)
      string(REPLACE ";" " " row "${layer_${from}}")
      string(APPEND faults "\n  target ${target} (${from}/) links ${linked} (${to}/): "
             "upward link: ${from}/ may use only ${row}")
    endif()
  endforeach()
  if(nlinks LESS 20)
    set(faults "${faults}\n  only ${nlinks} target links found in ${LINKS}")
  endif()
endif()

if(faults)
  message(FATAL_ERROR "The layers are crossed:${faults}")
endif()
if(count LESS 250)
  message(FATAL_ERROR "only ${count} files found to check under ${ROOT}")
endif()
message(STATUS "${count} files and their includes, ${nlinks} target links: every one points down")
