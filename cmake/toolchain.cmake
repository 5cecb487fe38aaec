# Compiler launcher and linker: ccache and mold when present, so a rebuild costs seconds.
# The base directory makes ccache hash paths inside the checkout relative to it, and the build
# directory is left out of the hash, so a second clone of the same commit builds from the cache.
# (Absolute paths the build must know, such as a program's location, live in one generated
# header, program_paths.hpp, so they cost only the few files that include it.)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(velkstra_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${velkstra_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${velkstra_ccache})
endif()
# Thin archives: the game's archive names its objects instead of copying them (over a gigabyte
# with debug info), so a one-file change re-archives in a moment.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

# Peers must compute the same worlds: no fused multiply-add contraction, no fast-math.
add_compile_options(-ffp-contract=off -fno-fast-math)
# The optimised builds (what players, the server and the benches run) take -O3: it vectorises
# the physics' lane-wise loops further, and with contraction and fast-math off it changes no
# result (the seeded-round hashes hold).
add_compile_options($<$<CONFIG:RelWithDebInfo,Release>:-O3>)
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# GCC 12 at -O3 reports string appends as overlapping copies (a false positive of its inliner).
add_compile_options($<$<AND:$<CONFIG:RelWithDebInfo,Release>,$<CXX_COMPILER_ID:GNU>>:-Wno-restrict>)
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
  add_compile_definitions(VELKSTRA_DEBUG=1)
endif()
# The shipped package: no loopback route to a local game server, no beta switch.
option(VELKSTRA_SHIPPING "Build the shipped package (no developer routes)" OFF)
if(VELKSTRA_SHIPPING)
  add_compile_definitions(VELKSTRA_SHIPPING=1)
endif()
