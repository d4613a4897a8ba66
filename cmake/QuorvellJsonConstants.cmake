# quorvell_json_constants(TARGET target INPUT file NAMESPACE ns HEADER path)
#
# Writes, when the build is configured, the header <path> that holds the
# members of the JSON object in <file> as C++ constants in namespace <ns>,
# and lets <target> and what links it include it as "<path>". A member
# "callPartUnits" becomes kCallPartUnits, a member "more" of an object
# "callPart" kCallPartMore; texts become character arrays, whole numbers
# std::size_t. Anything else in the file stops the configuration, so the
# file cannot say what the C++ side does not take. The build is configured
# again whenever the file changes.
function(quorvell_json_constants)
  cmake_parse_arguments(C "" "TARGET;INPUT;NAMESPACE;HEADER" "" ${ARGN})
  get_filename_component(_input "${C_INPUT}" ABSOLUTE)
  file(RELATIVE_PATH _shown "${PROJECT_SOURCE_DIR}" "${_input}")
  file(READ "${_input}" _json)
  set(_lines "")
  _quorvell_json_members("${_json}" "" _lines "${_shown}")
  set(_root "${CMAKE_CURRENT_BINARY_DIR}/generated")
  file(CONFIGURE OUTPUT "${_root}/${C_HEADER}" @ONLY CONTENT
"// Generated from ${_shown} when the build is configured; edit that file instead.
#pragma once

#include <cstddef>

namespace ${C_NAMESPACE} {

${_lines}
} // namespace ${C_NAMESPACE}
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_input}")
  target_include_directories(${C_TARGET} PUBLIC "${_root}")
endfunction()

# Appends the constants of the object `json` to the variable `out`, each
# name prefixed by `prefix`.
function(_quorvell_json_members json prefix out shown)
  set(_lines "${${out}}")
  string(JSON _type TYPE "${json}")
  if(NOT _type STREQUAL "OBJECT")
    message(FATAL_ERROR "${shown}: ${prefix} must be an object, not ${_type}")
  endif()
  string(JSON _count LENGTH "${json}")
  math(EXPR _last "${_count} - 1")
  foreach(_i RANGE ${_last})
    string(JSON _member MEMBER "${json}" ${_i})
    if(NOT _member MATCHES "^[a-z][A-Za-z0-9]*$")
      message(FATAL_ERROR "${shown}: `${_member}` is not a name in lower camel case")
    endif()
    string(SUBSTRING "${_member}" 0 1 _first)
    string(TOUPPER "${_first}" _first)
    string(SUBSTRING "${_member}" 1 -1 _rest)
    set(_name "${prefix}${_first}${_rest}")
    string(JSON _type TYPE "${json}" "${_member}")
    string(JSON _value GET "${json}" "${_member}")
    if(_type STREQUAL "OBJECT")
      _quorvell_json_members("${_value}" "${_name}" _lines "${shown}")
    elseif(_type STREQUAL "STRING")
      if(_value MATCHES "[\"\\\\]")
        message(FATAL_ERROR "${shown}: the text of `${_member}` holds a quote or a backslash")
      endif()
      string(APPEND _lines "inline constexpr char k${_name}[] = \"${_value}\";\n")
    elseif(_type STREQUAL "NUMBER" AND _value MATCHES "^[0-9]+$")
      string(APPEND _lines "inline constexpr std::size_t k${_name} = ${_value};\n")
    else()
      message(FATAL_ERROR "${shown}: `${_member}` must be a text, a whole number or an object of them")
    endif()
  endforeach()
  set(${out} "${_lines}" PARENT_SCOPE)
endfunction()
