# The i386 build with clang, for the fuzz targets: libFuzzer and clang's i386 sanitizer runtimes.
set(KL58_I386_COMPILERS clang clang++)
include(${CMAKE_CURRENT_LIST_DIR}/i386-toolchain.cmake)
