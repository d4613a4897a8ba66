# Compiles, for every layer, one small file per header below: with exactly the
# flags of that layer's target, a header of its own layer or of a layer below
# must compile, and a header of a higher or a sibling layer must not be found.
# Run by CTest: cmake -DCOMPILER=... -DSTD_FLAG=... -DFLAGS_DIR=... -DWORK_DIR=...
#   -DSOURCE_DIR=... -P include_matrix.cmake
cmake_minimum_required(VERSION 3.25)

# The layers, lowest first; each with one header that pulls in much of it, and
# the layers it may see below itself. "gtk" is the toolkit, which only the
# shell may see.
set(layers util net platform context shell lib)
set(columns ${layers} gtk)
set(header_util "\"util/result.hpp\"")
set(header_net "\"net/http_client.hpp\"")
set(header_platform "\"platform/thread.hpp\"")
set(header_context "\"context/application_context.hpp\"")
set(header_shell "\"shell/shell.hpp\"")
set(header_lib "\"lib/run.hpp\"")
set(header_gtk "<gtk/gtk.h>")
set(sees_util "")
set(sees_net util platform)
set(sees_platform util)
set(sees_context util)
set(sees_shell util net platform context gtk)
set(sees_lib util net platform context shell)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")
set(table "")
foreach(row IN LISTS layers)
  file(STRINGS "${FLAGS_DIR}/${row}.txt" flags)
  # An empty list of definitions or directories leaves a bare flag behind.
  list(FILTER flags EXCLUDE REGEX "^(-D|-I)?$")
  set(line "${row}:")
  foreach(column IN LISTS columns)
    set(header "${header_${column}}")
    string(REGEX REPLACE "^[\"<](.*)[\">]$" "\\1" header_path "${header}")
    set(file "${WORK_DIR}/${row}_includes_${column}.cpp")
    file(WRITE "${file}" "#include ${header}\n")
    execute_process(
      COMMAND "${COMPILER}" ${STD_FLAG} ${flags} -fsyntax-only "${file}"
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(column STREQUAL row OR column IN_LIST sees_${row})
      if(rc EQUAL 0)
        string(APPEND line " ${column}=ok")
      else()
        string(APPEND line " ${column}=FAILS")
        list(APPEND failures "${row} cannot include ${header_path}, which it may see:\n${out}")
      endif()
    else()
      if(rc EQUAL 0)
        string(APPEND line " ${column}=COMPILES")
        list(APPEND failures "${row} includes ${header_path} of a layer it must not see")
      elseif(NOT out MATCHES "${header_path}: No such file or directory")
        string(APPEND line " ${column}=FAILS")
        list(APPEND failures "${row} including ${header_path} fails, but not for want of the file:\n${out}")
      else()
        string(APPEND line " ${column}=hidden")
      endif()
    endif()
  endforeach()
  string(APPEND table "${line}\n")
endforeach()

# An include that climbs out of its folder would pass by the roots.
file(GLOB_RECURSE sources "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.inc")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
  if(climbing)
    list(APPEND failures "${source} includes by a relative path: ${climbing}")
  endif()
endforeach()

message("${table}")
if(failures)
  list(JOIN failures "\n\n" text)
  message(FATAL_ERROR "${text}")
endif()
