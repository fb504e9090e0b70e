# The key-stream and replay-file fuzzers (included by tests/fuzz/CMakeLists.txt for clang
# with -DTARNWICK_FUZZ=ON). They build the game's own sources with the fuzzer's coverage, so
# that libFuzzer sees into the game; tools/run-fuzzers builds and runs them.
if(TARNWICK_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(tarnwick_fuzz_game_sources "")
  foreach(folder console pit screens halloffame game replay)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND tarnwick_fuzz_game_sources ${folder_sources})
  endforeach()

  add_library(tarnwick_fuzz_game STATIC ${tarnwick_fuzz_game_sources})
  target_include_directories(tarnwick_fuzz_game PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_options(tarnwick_fuzz_game PUBLIC -fsanitize=fuzzer-no-link,address,undefined -g)
  target_link_libraries(tarnwick_fuzz_game PUBLIC Threads::Threads)

  foreach(fuzzer key_stream_fuzz replay_file_fuzz)
    add_executable(${fuzzer} ${CMAKE_CURRENT_SOURCE_DIR}/${fuzzer}.cpp)
    target_link_libraries(${fuzzer} PRIVATE tarnwick_fuzz_game)
    target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined -g)
    target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
  endforeach()
endif()
