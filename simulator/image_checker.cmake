# The image checker and the image's figures: the load format read as the instrument reads it.
# Kept out of the module, which sends its image unread; the tests and the simulated instrument
# link it.
add_library(kl58_image_checker STATIC
  ${CMAKE_CURRENT_LIST_DIR}/image_checker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/image_figures.cpp)
target_include_directories(kl58_image_checker PUBLIC ${CMAKE_SOURCE_DIR})
