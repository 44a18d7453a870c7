# quarnel_layer(target layer dir): TARGET's headers are included as
# "LAYER/name.h". Each layer has an include root of its own in the build tree
# that holds one link, LAYER -> DIR, and nothing else; a target sees a layer's
# headers only by linking that layer, so an include of a layer the target may
# not use fails to compile.
function(quarnel_layer target layer dir)
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${dir} ${root}/${layer} SYMBOLIC COPY_ON_ERROR)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
