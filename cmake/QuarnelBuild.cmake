# What every target of ours builds with.

# quarnel_warnings: the warning set of our own code; link it PRIVATE. Warnings
# become errors where CMAKE_COMPILE_WARNING_AS_ERROR is on (CI), not in a
# user's own build.
add_library(quarnel_warnings INTERFACE)
target_compile_options(quarnel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-qual
  -Wformat=2 -Wundef)

# quarnel_large_files: files past 2 GiB (a 64-bit off_t). The file layers
# link it PUBLIC, so that every target that passes their offsets agrees with
# them; code that calls the file system itself links it too.
add_library(quarnel_large_files INTERFACE)
target_compile_definitions(quarnel_large_files INTERFACE _FILE_OFFSET_BITS=64)

# quarnel_executable(name source...): a program of ours, with our warnings.
# Where QUARNEL_SANITIZER_DEFAULTS names a source (the sanitizer build), the
# program carries it: how its sanitizers report, built in.
function(quarnel_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE quarnel_warnings)
  if(QUARNEL_SANITIZER_DEFAULTS)
    target_sources(${name} PRIVATE ${QUARNEL_SANITIZER_DEFAULTS})
  endif()
endfunction()
