// Fuzzer over replay files: any bytes are read as a recording; one that reads must give its
// inputs back, write out and read back to the same inputs, and drive a headless run of the
// main routine without a crash or an error stop (replay_file_property.h).
// Seeds: tests/fuzz/corpus/replay_file and the golden replays (tools/run-fuzzers).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/replay_file_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = tarnwick::replay::checkReplayText(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "replay file: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
