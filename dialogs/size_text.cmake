# quarnel_size_text: the count of pieces beside the divide dialog's size
# field, in words. Plain C++, so that the size fuzzer (tests/fuzz) builds it
# without Qt; included by this folder's CMakeLists.txt and by theirs.
add_library(quarnel_size_text STATIC ${CMAKE_CURRENT_LIST_DIR}/size_text.cpp)
quarnel_layer(quarnel_size_text dialogs ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quarnel_size_text PRIVATE quarnel_warnings)
