# Include roots per layer.
#
# Every layer's headers are reached as "<layer>/<file>.hpp" through a root of
# its own, <build>/include/<layer>, which holds only a link named <layer> to
# src/<layer>. A target gets its own layer's root and, through the usage
# requirements of what it links, the roots of the layers below it, so an
# include of a higher layer finds no file and the build stops there.

set(QUORVELL_LAYER_ROOTS "${PROJECT_BINARY_DIR}/include")

# quorvell_layer_root(<target> <layer>)
function(quorvell_layer_root target layer)
  set(root "${QUORVELL_LAYER_ROOTS}/${layer}")
  file(MAKE_DIRECTORY "${root}")
  # Made anew at every configure, so a moved source tree is followed.
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${layer}" "${root}/${layer}" SYMBOLIC)
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
