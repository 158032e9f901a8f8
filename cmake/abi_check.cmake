# cmake -DABIDW=... -DLIBRARY=... -DOPTIONS=... -DOUT=... -DSOURCE_DIR=... [-DABIDIFF=... -DBASELINE=...]
#   -P abi_check.cmake
# Describes LIBRARY's ABI into OUT; with BASELINE, compares OUT with it and fails on any change
# but added functions and variables.
separate_arguments(options UNIX_COMMAND "${OPTIONS}")
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
execute_process(
  COMMAND ${ABIDW} --no-corpus-path --no-comp-dir-path --no-show-locs ${options} --out-file "${OUT}.tmp" "${LIBRARY}"
  RESULT_VARIABLE result ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "abidw could not describe ${LIBRARY} (${result}): ${error}")
endif()
# The sources' place is no part of the ABI: the description names them from the tree's root.
file(READ "${OUT}.tmp" description)
string(REPLACE "${SOURCE_DIR}/" "" description "${description}")
file(WRITE "${OUT}" "${description}")
file(REMOVE "${OUT}.tmp")
if(NOT BASELINE)
  message(STATUS "ABI of ${LIBRARY} written to ${OUT}")
  return()
endif()
if(NOT EXISTS "${BASELINE}")
  message(FATAL_ERROR "no ABI baseline ${BASELINE}: build the target abi_baseline and commit it")
endif()
execute_process(COMMAND ${ABIDIFF} --no-added-syms "${BASELINE}" "${OUT}"
  RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE error)
if(result EQUAL 0)
  message(STATUS "${LIBRARY}: ABI as in ${BASELINE}")
  return()
endif()
# abidiff's status is a bit set: 1 error, 2 usage, 4 a change, 8 an incompatible change.
math(EXPR tool_error "${result} & 3")
if(tool_error)
  message(FATAL_ERROR "abidiff failed (${result}): ${error}")
endif()
message(FATAL_ERROR "${LIBRARY}: the ABI differs from ${BASELINE}:\n${report}\n"
  "A change made on purpose: raise the version (a compatible one the minor number, an "
  "incompatible one KL58R_ABI_VERSION and the major number), note it in CHANGELOG.md, then "
  "`cmake --build --preset default --target abi_baseline` and commit cmake/abi/.")
