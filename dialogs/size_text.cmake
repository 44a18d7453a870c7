# quarnel_size_text: reading a piece size typed in KB. Plain C++, so that the
# fuzzers (tests/fuzz) build it without Qt; included by this folder's
# CMakeLists.txt and by theirs.
add_library(quarnel_size_text STATIC ${CMAKE_CURRENT_LIST_DIR}/size_text.cpp)
quarnel_layer(quarnel_size_text dialogs ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quarnel_size_text PRIVATE quarnel_warnings)
