# Compile flags of a fuzz tree (-DKZ_FUZZ=ON, clang): every library gets the
# fuzzer's coverage hooks and the address and undefined-behaviour sanitizers, so
# that a fault deep inside a reader stops the run where it happens.
if(NOT KZ_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KZ_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
endif()
if(KZ_SANITIZE)
  message(FATAL_ERROR "KZ_FUZZ brings its own sanitizers; leave KZ_SANITIZE empty")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
