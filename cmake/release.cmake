# What makes a release of the installer: its version, the build's time
# (stamped into the program at every build, cmake/write-build-stamp.cmake),
# no build path in the program, and on Windows the shipped form of the
# executable (stripped, its symbols in a file beside it).
include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)

set(QZ_VERSION "" CACHE STRING
  "The product's version, X.Y.Z or X.Y.Z.W (each 0 to 65535); empty: the build's date as YYYY.M.D")
if(NOT QZ_VERSION STREQUAL "")
  qz_check_version("${QZ_VERSION}" problem)
  if(problem)
    message(FATAL_ERROR "QZ_VERSION: ${problem}")
  endif()
endif()

# qz_build_stamp.h (the version, the build's date and time) and
# source_date_epoch, written at every build and replaced only when they
# change: a new commit or another version compiles one file again.
set(QZ_BUILD_STAMP_DIR ${CMAKE_BINARY_DIR}/build-stamp)
add_custom_target(qz_build_stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPRODUCT_DIR=${QZ_PRODUCT_DIR}
    -DVERSION=${QZ_VERSION} -DOUTPUT_DIR=${QZ_BUILD_STAMP_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/write-build-stamp.cmake
  BYPRODUCTS ${QZ_BUILD_STAMP_DIR}/qz_build_stamp.h ${QZ_BUILD_STAMP_DIR}/source_date_epoch
  COMMENT "Stamping the version and the build's time"
  VERBATIM)

# Source and build folders enter neither the program nor its symbols under
# their names on this machine: __FILE__ and the debug information name the
# sources below /quenda-zorvel-setup, the build folder (the compilations'
# folder) as /quenda-zorvel-setup/build and the generated files relative
# to it, wherever the build runs. The compiler cache of tools/build.sh
# hands the compiler paths relative to the build folder instead of
# absolute ones; the last map names the sources the same way then, so that
# a build with the cache and one without give the same symbols. (The
# compiler applies the last map that fits.)
if(WIN32)
  file(RELATIVE_PATH sources_from_build ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  string(REGEX REPLACE "/$" "" sources_from_build "${sources_from_build}")
  set(maps ${PROJECT_SOURCE_DIR}=/quenda-zorvel-setup ${CMAKE_BINARY_DIR}=/quenda-zorvel-setup/build
    ${CMAKE_BINARY_DIR}/=)
  if(sources_from_build MATCHES "^\\.\\.")
    list(APPEND maps ${sources_from_build}/=/quenda-zorvel-setup/)
  endif()
  foreach(map IN LISTS maps)
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${map}>")
  endforeach()
endif()

# The shipped form of a Windows executable, made after each link: its debug
# sections and symbols go to <name>.debug beside it, and the executable,
# stripped, names that file in a debug link (.gnu_debuglink) for debuggers
# and addr2line. Both files carry the build's time as their PE time stamp.
function(qz_ship_stripped target)
  if(NOT WIN32)
    return()
  endif()
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "the Windows build needs objcopy (${QZ_MINGW_TRIPLET}-objcopy) for its shipped form")
  endif()
  add_dependencies(${target} qz_build_stamp)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DOBJCOPY=${CMAKE_OBJCOPY} -DEXECUTABLE=$<TARGET_FILE:${target}>
      -DEPOCH_FILE=${QZ_BUILD_STAMP_DIR}/source_date_epoch -P ${PROJECT_SOURCE_DIR}/cmake/strip-executable.cmake
    VERBATIM)
endfunction()
