# quarnel_piece_names: how pieces are named. Plain C++ over the text layer,
# so that the fuzzers (tests/fuzz) build it without Qt; included by this
# folder's CMakeLists.txt and by theirs.
add_library(quarnel_piece_names STATIC ${CMAKE_CURRENT_LIST_DIR}/piece_names.cpp)
quarnel_layer(quarnel_piece_names engine ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(quarnel_piece_names PUBLIC quarnel_text PRIVATE quarnel_warnings)
