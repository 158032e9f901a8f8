# The ABI held by a check: the module's and the platform library's ABI as abidw describes them,
# kept in cmake/abi/, and a test per library that compares the build with it (abidiff). Added
# functions pass; a removed or changed function, a changed type or vtable fails. The baseline is
# of the release build; `cmake --build --preset default --target abi_baseline` writes it anew
# from the build, for a change made on purpose (see docs/host-integration.md).
find_program(KL58_ABIDW abidw)
find_program(KL58_ABIDIFF abidiff)
if(NOT KL58_ABIDW OR NOT KL58_ABIDIFF)
  message(WARNING "abidw/abidiff not found (abigail-tools): no ABI check")
  return()
endif()

# What each library's description holds: the module exports CreateInstance alone, so all of its
# types are described (IToolDriver's slots among them); the platform library its exported
# functions and the types they reach.
set(KL58_ABI_LIBRARIES kl58r kl58platform)
set(KL58_ABI_OPTIONS_kl58r "")
set(KL58_ABI_OPTIONS_kl58platform "--exported-interfaces-only")

set(KL58_ABI_BASELINES)
foreach(library IN LISTS KL58_ABI_LIBRARIES)
  set(baseline ${CMAKE_SOURCE_DIR}/cmake/abi/${library}.abi)
  list(APPEND KL58_ABI_BASELINE_COMMANDS
    COMMAND ${CMAKE_COMMAND} -DABIDW=${KL58_ABIDW} -DLIBRARY=$<TARGET_FILE:${library}>
            "-DOPTIONS=${KL58_ABI_OPTIONS_${library}}" -DOUT=${baseline} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/abi_check.cmake)
  if(NOT KL58_SANITIZE)
    add_test(NAME abi_${library}
      COMMAND ${CMAKE_COMMAND} -DABIDW=${KL58_ABIDW} -DABIDIFF=${KL58_ABIDIFF}
              -DLIBRARY=$<TARGET_FILE:${library}> "-DOPTIONS=${KL58_ABI_OPTIONS_${library}}"
              -DBASELINE=${baseline} -DOUT=${CMAKE_BINARY_DIR}/abi/${library}.abi
              -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/abi_check.cmake)
  endif()
endforeach()
add_custom_target(abi_baseline ${KL58_ABI_BASELINE_COMMANDS}
  DEPENDS ${KL58_ABI_LIBRARIES}
  COMMENT "Writing the ABI baseline of ${KL58_ABI_LIBRARIES} into cmake/abi/"
  VERBATIM)
