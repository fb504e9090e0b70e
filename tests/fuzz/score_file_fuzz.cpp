// Fuzzer for the score-file reader: any bytes read, written and read back soundly.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/score_file_property.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = tarnwick::halloffame::checkScoreText(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "score file reader: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
