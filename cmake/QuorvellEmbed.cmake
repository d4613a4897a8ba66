# quorvell_embed_text(TARGET target INPUT file NAME constant HEADER path)
#
# Generates, at build time, the header <path> that holds the text of <file>
# as the std::string_view quorvell::embedded::<constant>, and lets <target>
# include it as "<path>". The header is made again whenever the file changes.
function(quorvell_embed_text)
  cmake_parse_arguments(E "" "TARGET;INPUT;NAME;HEADER" "" ${ARGN})
  get_filename_component(_input "${E_INPUT}" ABSOLUTE)
  set(_root "${CMAKE_CURRENT_BINARY_DIR}/embedded")
  set(_header "${_root}/${E_HEADER}")
  file(RELATIVE_PATH _shown "${PROJECT_SOURCE_DIR}" "${_input}")
  add_custom_command(
    OUTPUT "${_header}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${_input}" "-DOUTPUT=${_header}" "-DNAME=${E_NAME}"
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake"
    DEPENDS "${_input}" "${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake"
    COMMENT "Embedding ${_shown}"
    VERBATIM)
  target_sources(${E_TARGET} PRIVATE "${_header}")
  target_include_directories(${E_TARGET} PRIVATE "${_root}")
endfunction()
