# The host's files: LAS 2.0 logs, the caliper summary and plot, and raw telemetry recordings. No
# window and no driver: a host links this beside the platform library and loads the module itself.
find_package(Qt6 REQUIRED COMPONENTS Gui)
add_library(kl58_hostio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/c_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_device.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transliteration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/las_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caliper_summary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/row_reducer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/log_pdf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/certificate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telemetry_file.cpp)
target_include_directories(kl58_hostio PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
target_link_libraries(kl58_hostio PUBLIC Qt6::Gui PRIVATE kl58platform)
