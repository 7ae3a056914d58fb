# The payload: a product tree packed by qzpack into sources that compile
# into the installer.
#
#   qz_add_payload(<library> TREE <dir> GENERATED_DIR <dir> [DEPENDS <what writes the tree>...])
#
# adds the static library of the packed catalogue. The packing follows the
# tree exactly: at every build `qzpack manifest` lists the tree (each file's
# path, read-only mark, size and SHA-256) and replaces the manifest only
# when that list changes, and the packing depends on the manifest alone. A
# file added, removed, renamed, rewritten or marked read-only thus repacks
# whatever its time; a build that finds the tree as it was packs nothing.
function(qz_add_payload library)
  cmake_parse_arguments(arg "" "TREE;GENERATED_DIR" "DEPENDS" ${ARGN})
  set(generated ${arg_GENERATED_DIR})
  set(manifest ${generated}/product-tree.manifest)
  add_custom_target(${library}_manifest
    COMMAND qzpack manifest ${arg_TREE} ${manifest}
    BYPRODUCTS ${manifest}
    DEPENDS ${arg_DEPENDS}
    COMMENT "Looking for changes of the product tree"
    VERBATIM)
  set(sources ${generated}/payload_catalogue.cpp ${generated}/payload_data.S)
  add_custom_command(
    OUTPUT ${sources} ${generated}/payload_data.bin
    COMMAND qzpack generate ${arg_TREE} ${generated}
    DEPENDS qzpack ${manifest}
    COMMENT "Packing the payload catalogue"
    VERBATIM)
  add_library(${library} STATIC ${sources})
  add_dependencies(${library} ${library}_manifest)
  # The data section takes the packed bytes in with .incbin.
  set_source_files_properties(${generated}/payload_data.S PROPERTIES OBJECT_DEPENDS ${generated}/payload_data.bin)
endfunction()
