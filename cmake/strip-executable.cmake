# Splits a linked Windows executable into its shipped form and its symbols:
#   cmake -DOBJCOPY=... -DEXECUTABLE=... -DEPOCH_FILE=... -P strip-executable.cmake
# EXECUTABLE.debug gets the debug sections and symbols; EXECUTABLE is
# replaced by its stripped copy with a debug link to that file. objcopy
# writes the PE time stamp of each from SOURCE_DATE_EPOCH, which is the
# build's time from EPOCH_FILE.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${EPOCH_FILE}" epoch LIMIT_COUNT 1)
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${EPOCH_FILE} holds no time")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})

get_filename_component(folder "${EXECUTABLE}" DIRECTORY)
get_filename_component(name "${EXECUTABLE}" NAME)
# objcopy runs in the executable's folder, so that the debug link names
# the symbols file alone, without a folder.
execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${name} ${name}.debug
  WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJCOPY} --strip-all --add-gnu-debuglink=${name}.debug ${name} ${name}.stripped
  WORKING_DIRECTORY ${folder} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${folder}/${name}.stripped" "${EXECUTABLE}")
