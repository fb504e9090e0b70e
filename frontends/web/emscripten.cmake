# The browser build (emcmake cmake ...): the core alone, built the way Debian's emscripten
# 3.1.6 needs. Included by the top CMakeLists.txt ahead of its options.
set(TARNWICK_TERMINAL OFF CACHE BOOL "Build the terminal front end (terminfo, libtinfo)")
set(TARNWICK_SDL OFF CACHE BOOL "Build the SDL2 front end (the loudspeaker and the window)")
set(BUILD_TESTING OFF CACHE BOOL "Build the tests (GoogleTest)")
set(TARNWICK_BENCHMARKS OFF CACHE BOOL "Build the Google Benchmark programs")
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)  # debug information would make the bundle many times larger
endif()

# The game ends and stops by exceptions: emscripten's own C++ exceptions, at compile and
# link time (without them a throw aborts). Its wasm exceptions break binaryen's ASYNCIFY
# pass in this version.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Debian's emcc runs its JS optimizer with node, which finds Debian's acorn only through
# NODE_PATH: the link step gets it here, so that a plain `cmake --build` works.
if(EXISTS /usr/share/nodejs/acorn)
  set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
endif()
