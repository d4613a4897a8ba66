# The page build and the generated configuration.
#
# `npm run build` (Vite) turns ui/ into the page build folder; tools/build/gen_context
# then packs that folder and configuration/ into C++ in the build tree.
#
# The page is built inside the build folder, so two build folders with
# different settings never share one. With QUORVELL_BUILD_PAGE off, the folder
# named by QUORVELL_PAGE_DIR is packed as it is.

# The setting is cached so that the tests, in other folders, see it too.
option(QUORVELL_BUILD_PAGE "Build the page with npm before packing it" ON)
set(_page_dir_doc "Built page folder that the asset table is generated from")
if(QUORVELL_BUILD_PAGE)
  set(QUORVELL_PAGE_DIR "${PROJECT_BINARY_DIR}/page" CACHE PATH "${_page_dir_doc}" FORCE)
else()
  set(QUORVELL_PAGE_DIR "${PROJECT_BINARY_DIR}/page" CACHE PATH "${_page_dir_doc}")
endif()
# The public key that checks downloaded updates. It must match the key the
# update server signs with; override it for a release.
set(QUORVELL_UPDATER_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQjFFOTc1MDE1M0FGQ0QyRQpSV1F1emE5VEFYWHBzZWtDTkk1OHFSSCs1MXMrYmYyVHM1ZDdCUFZUUnZBNkozelNMYXZQeW1hLwo="
    CACHE STRING "Update public key: Base64 of a minisign public-key file")

# The page's tools need a Node.js that package.json's "engines" accepts. When
# the system's is older, scripts/setup.sh installs one into tools/node, which
# is looked at first; a cached Node.js that is too old is looked up again.
function(quorvell_node_accepted result candidate)
  execute_process(COMMAND "${candidate}" --version OUTPUT_VARIABLE _version
                  RESULT_VARIABLE _status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX REPLACE "^v" "" _version "${_version}")
  if(NOT _status EQUAL 0 OR NOT _version MATCHES "^[0-9]+\\.[0-9]+")
    set(${result} FALSE PARENT_SCOPE)
  elseif(_version VERSION_GREATER_EQUAL 24
         OR (_version VERSION_GREATER_EQUAL 22.13 AND _version VERSION_LESS 23)
         OR (_version VERSION_GREATER_EQUAL 20.19 AND _version VERSION_LESS 21))
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()
set(_node_tool_bin "${PROJECT_SOURCE_DIR}/tools/node/node_modules/.bin")
if(QUORVELL_NODE)
  quorvell_node_accepted(_cached_node_accepted "${QUORVELL_NODE}")
  if(NOT _cached_node_accepted)
    unset(QUORVELL_NODE CACHE)
    unset(QUORVELL_NPM CACHE)
  endif()
endif()
find_program(QUORVELL_NODE node HINTS "${_node_tool_bin}" VALIDATOR quorvell_node_accepted)
if(NOT QUORVELL_NODE)
  message(FATAL_ERROR "No Node.js that the page's tools accept (^20.19, ^22.13 or 24 and newer) "
                      "was found: bash scripts/setup.sh installs one into tools/node")
endif()
# The tools' own scripts start with `#!/usr/bin/env node`, so the chosen Node.js
# goes first on their PATH.
get_filename_component(_node_dir "${QUORVELL_NODE}" DIRECTORY)
set(_page_stamp "${PROJECT_BINARY_DIR}/page-build.stamp")

if(QUORVELL_BUILD_PAGE AND EXISTS "${PROJECT_SOURCE_DIR}/package.json")
  find_program(QUORVELL_NPM npm HINTS "${_node_tool_bin}" REQUIRED)
  file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/ui/*.ts" "${PROJECT_SOURCE_DIR}/ui/*.tsx"
       "${PROJECT_SOURCE_DIR}/ui/*.css" "${PROJECT_SOURCE_DIR}/ui/*.html"
       "${PROJECT_SOURCE_DIR}/ui/*.svg" "${PROJECT_SOURCE_DIR}/ui/*.png"
       "${PROJECT_SOURCE_DIR}/ui/*.json")
  list(FILTER _page_sources EXCLUDE REGEX "\\.test\\.tsx?$")
  # The page's web-service addresses come from the same setting as the native
  # side's; the file changes with it, so a new address rebuilds the page.
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/page-site-base-url.txt" CONTENT "${QUORVELL_SERVER_BASE_URL}\n")
  add_custom_command(
    OUTPUT "${_page_stamp}"
    COMMAND "${CMAKE_COMMAND}" -E env --modify "PATH=path_list_prepend:${_node_dir}"
            "VITE_SITE_BASE_URL=${QUORVELL_SERVER_BASE_URL}"
            "QUORVELL_PAGE_OUT_DIR=${QUORVELL_PAGE_DIR}" "${QUORVELL_NPM}" run build
    COMMAND "${CMAKE_COMMAND}" -E touch "${_page_stamp}"
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    DEPENDS ${_page_sources}
            "${PROJECT_BINARY_DIR}/page-site-base-url.txt"
            "${PROJECT_SOURCE_DIR}/configuration/limits.json"
            "${PROJECT_SOURCE_DIR}/package.json"
            "${PROJECT_SOURCE_DIR}/package-lock.json"
            "${PROJECT_SOURCE_DIR}/vite.config.ts"
            "${PROJECT_SOURCE_DIR}/tsconfig.json"
    COMMENT "Building the page into ${QUORVELL_PAGE_DIR}"
    VERBATIM)
else()
  # No page sources to build: pack whatever the folder holds.
  file(GLOB_RECURSE _page_files CONFIGURE_DEPENDS "${QUORVELL_PAGE_DIR}/*")
  add_custom_command(
    OUTPUT "${_page_stamp}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${_page_stamp}"
    DEPENDS ${_page_files}
    VERBATIM)
endif()

set(QUORVELL_GENERATED_DIR "${PROJECT_BINARY_DIR}/generated")
file(GLOB _gen_tool CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tools/build/gen_context/*.mjs")
file(GLOB_RECURSE _gen_config CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/configuration/*")
set(QUORVELL_GENERATED_SOURCES
    "${QUORVELL_GENERATED_DIR}/generated_context.cpp"
    "${QUORVELL_GENERATED_DIR}/assets.S")
# The header is rewritten only when its text changes and is not touched, so a
# new page build recompiles nothing that includes it.
add_custom_command(
  OUTPUT ${QUORVELL_GENERATED_SOURCES} "${QUORVELL_GENERATED_DIR}/gen.stamp"
  BYPRODUCTS "${QUORVELL_GENERATED_DIR}/assets.bin"
             "${QUORVELL_GENERATED_DIR}/include/context/app_identity.hpp"
  COMMAND "${QUORVELL_NODE}" "${PROJECT_SOURCE_DIR}/tools/build/gen_context/gen_context.mjs"
          --config "${PROJECT_SOURCE_DIR}/configuration/app.json"
          --dist "${QUORVELL_PAGE_DIR}"
          --out "${QUORVELL_GENERATED_DIR}"
          --define "QUORVELL_SERVER_BASE_URL=${QUORVELL_SERVER_BASE_URL}"
          --define "QUORVELL_UPDATER_PUBKEY=${QUORVELL_UPDATER_PUBKEY}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${QUORVELL_GENERATED_DIR}/gen.stamp"
          ${QUORVELL_GENERATED_SOURCES}
  DEPENDS "${_page_stamp}" ${_gen_tool} ${_gen_config}
  COMMENT "Generating the application context and asset table"
  VERBATIM)
