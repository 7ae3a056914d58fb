# The product's version as a release names it: X.Y.Z or X.Y.Z.W, each
# number from 0 to 65535 (as a Windows version resource holds them) and
# written without leading zeros.
set(QZ_MONTH_NAMES Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# Sets out to what is wrong with the version, or to nothing.
function(qz_check_version version out)
  set(${out} "" PARENT_SCOPE)
  set(n "(0|[1-9][0-9]*)")
  if(NOT version MATCHES "^${n}\\.${n}\\.${n}(\\.${n})?$")
    set(${out} "the version \"${version}\" is not of the form X.Y.Z or X.Y.Z.W (numbers without leading zeros)"
      PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "." ";" numbers "${version}")
  foreach(number IN LISTS numbers)
    string(LENGTH "${number}" digits)
    if(digits GREATER 5 OR number GREATER 65535)
      set(${out} "the version \"${version}\" has a number above 65535" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# The four numbers of the version resource, "X,Y,Z,W" (W is 0 when the
# version has three).
function(qz_version_numbers version out)
  string(REPLACE "." ";" numbers "${version}")
  list(LENGTH numbers count)
  if(count EQUAL 3)
    list(APPEND numbers 0)
  endif()
  set(result)
  foreach(number IN LISTS numbers)
    list(APPEND result ${number})
  endforeach()
  list(JOIN result "," joined)
  set(${out} ${joined} PARENT_SCOPE)
endfunction()

# As a script, checks a version given on a command line:
#   cmake -DQZ_CHECK_VERSION=X.Y.Z -P version.cmake
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND DEFINED QZ_CHECK_VERSION)
  qz_check_version("${QZ_CHECK_VERSION}" problem)
  if(problem)
    message(FATAL_ERROR "${problem}")
  endif()
endif()
