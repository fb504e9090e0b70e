// The sanitizer build's leak report leaves out libdbus (see lsan.supp), in this test
// program and in the binaries it starts.
#include <cstdlib>
#include <string>

extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {
// The binaries the tests start read the same list from the file.
const bool childrenToo = [] {
  const std::string file = std::string(TARNWICK_SOURCE_DIR) + "/tests/sdl/lsan.supp";
  setenv("LSAN_OPTIONS", ("suppressions=" + file + ":print_suppressions=0").c_str(), 0);
  return true;
}();
}  // namespace
