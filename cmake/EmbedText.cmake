# Turns a text file into a C++ header that holds it as one string constant.
#
#   cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<constant> -P EmbedText.cmake
#
# The constant is a std::string_view in namespace quorvell::embedded. The text
# goes in as a raw string literal, so it stays readable in the header and
# needs no escaping; a text that holds the literal's closing sequence fails.

foreach(_arg INPUT OUTPUT NAME)
  if(NOT DEFINED ${_arg} OR "${${_arg}}" STREQUAL "")
    message(FATAL_ERROR "EmbedText: ${_arg} is not given")
  endif()
endforeach()
if(NOT NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
  message(FATAL_ERROR "EmbedText: `${NAME}` is not a C++ name")
endif()

file(READ "${INPUT}" _text)
# At most 16 characters, as the language allows.
set(_delimiter "embedded_text")
string(FIND "${_text}" ")${_delimiter}\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "EmbedText: ${INPUT} holds the sequence that ends the literal")
endif()

file(RELATIVE_PATH _source "${CMAKE_CURRENT_LIST_DIR}/.." "${INPUT}")
set(_header "// Generated from ${_source} at build time; edit that file instead.
#pragma once

#include <string_view>

namespace quorvell::embedded {

inline constexpr std::string_view ${NAME} = R\"${_delimiter}(${_text})${_delimiter}\";

} // namespace quorvell::embedded
")

file(WRITE "${OUTPUT}" "${_header}")
