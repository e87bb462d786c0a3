# Installs the build into a staging folder (DESTDIR=STAGE, prefix /usr, as the Debian package
# does) and checks the installed tree: exactly the expected files, the programs answer --help
# and --version, the launcher enters the per-user data folder, the sample list is the one of the
# sources, and the desktop entry, the AppStream metadata and the man pages pass their checkers
# where those are installed.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DSTAGE=... -DVERSION=... -P install_check.cmake
cmake_minimum_required(VERSION 3.25)

set(id example.quembo.diplome)
set(usr ${STAGE}/usr)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "install check: ${text}")
endfunction()

# Runs a command; fails unless it exits with 0. Output in OUT_VAR (stdout) and ERR_VAR (stderr).
function(run out_var err_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    fail("${cmd} ended with ${rc}:\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${STAGE})
run(out err ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
    ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr)

# The installed tree, file by file: nothing missing, nothing from the build (tests, the gallery)
# that does not belong there.
set(expected
  bin/diplome bin/diplomctl bin/ifdtool bin/diplome-start
  share/diplome/help/index.html share/diplome/help/700001001.html
  share/diplome/help/700002001.html share/diplome/help/700002002.html
  share/diplome/help/700002003.html share/diplome/help/700002004.html
  share/diplome/help/700002005.html share/diplome/help/700002006.html
  share/diplome/help/700002007.html share/diplome/help/700002008.html
  share/diplome/help/700002009.html share/diplome/help/700002010.html
  share/diplome/help/700002011.html
  share/diplome/samples/DIPLOME.DBF share/diplome/samples/DIPLOME.DBT
  share/applications/${id}.desktop
  share/metainfo/${id}.metainfo.xml
  share/icons/hicolor/scalable/apps/${id}.svg
  share/man/man1/diplome.1.gz share/man/man1/diplome-start.1.gz
  share/man/man1/diplomctl.1.gz share/man/man1/ifdtool.1.gz
  share/doc/diplome/copyright share/doc/diplome/changelog.gz)
foreach(size 16 22 24 32 48 64 128 256 512)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${id}.png)
endforeach()
file(GLOB_RECURSE installed RELATIVE ${usr} LIST_DIRECTORIES false ${usr}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  fail("installed tree differs; missing: ${missing}; not expected: ${extra}")
endif()

foreach(sample DIPLOME.DBF DIPLOME.DBT)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/samples/${sample}
                          ${usr}/share/diplome/samples/${sample} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    fail("installed ${sample} differs from the sources'")
  endif()
endforeach()

# Every program answers --help (usage on stdout) and --version; diplome does so without a
# display, before Qt starts.
foreach(program diplome diplomctl ifdtool)
  run(out err ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
      --unset=QT_QPA_PLATFORM ${usr}/bin/${program} --version)
  if(NOT out STREQUAL "${program} ${VERSION}\n")
    fail("${program} --version printed '${out}'")
  endif()
  run(out err ${usr}/bin/${program} --help)
  if(NOT out MATCHES "^usage: ${program} ")
    fail("${program} --help printed '${out}'")
  endif()
endforeach()

# The launcher: with a stand-in program beside it, it must start that program in the data folder
# with the arguments unchanged; XDG_DATA_HOME counts only when it is an absolute path.
set(fake ${STAGE}/launcher)
file(MAKE_DIRECTORY ${fake})
file(COPY ${usr}/bin/diplome-start DESTINATION ${fake})
file(WRITE ${fake}/diplome "#!/bin/sh\nprintf '%s\\n' \"$(pwd)\" \"$@\"\n")
file(CHMOD ${fake}/diplome PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(home "${STAGE}/home dir")
foreach(case "XDG=;FOLDER=${home}/.local/share/diplome"
             "XDG=${STAGE}/xdg data;FOLDER=${STAGE}/xdg data/diplome"
             "XDG=relative/data;FOLDER=${home}/.local/share/diplome")
  string(REGEX REPLACE "^XDG=([^;]*);FOLDER=(.*)$" "\\1" xdg "${case}")
  string(REGEX REPLACE "^XDG=([^;]*);FOLDER=(.*)$" "\\2" folder "${case}")
  file(REMOVE_RECURSE "${home}" "${STAGE}/xdg data")
  file(MAKE_DIRECTORY "${home}")
  run(out err ${CMAKE_COMMAND} -E env "HOME=${home}" "XDG_DATA_HOME=${xdg}"
      ${fake}/diplome-start "two words" --dir)
  if(NOT out STREQUAL "${folder}\ntwo words\n--dir\n")
    fail("launcher with XDG_DATA_HOME='${xdg}' printed '${out}'")
  endif()
endforeach()
# The real launcher starts the installed program, here only to print its version.
file(REMOVE_RECURSE "${home}")
run(out err ${CMAKE_COMMAND} -E env "HOME=${home}" --unset=XDG_DATA_HOME
    ${usr}/bin/diplome-start --version)
if(NOT out STREQUAL "diplome ${VERSION}\n" OR NOT IS_DIRECTORY "${home}/.local/share/diplome")
  fail("installed launcher: '${out}', data folder made: no")
endif()

# The checkers, where they are installed.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  run(out err ${DESKTOP_FILE_VALIDATE} ${usr}/share/applications/${id}.desktop)
  if(out MATCHES "error")
    fail("desktop-file-validate: ${out}")
  endif()
else()
  message(STATUS "desktop-file-validate not installed: desktop entry not validated")
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  run(out err ${APPSTREAMCLI} validate --no-net ${usr}/share/metainfo/${id}.metainfo.xml)
else()
  message(STATUS "appstreamcli not installed: metadata not validated")
endif()
find_program(MAN man)
if(MAN)
  foreach(page diplome diplomctl ifdtool)
    run(out err ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANROFFSEQ= MANWIDTH=80
        ${MAN} --warnings -E UTF-8 -l -Tutf8 -Z ${usr}/share/man/man1/${page}.1.gz)
    if(NOT err STREQUAL "")
      fail("man page ${page}.1: ${err}")
    endif()
  endforeach()
else()
  message(STATUS "man not installed: man pages not rendered")
endif()
