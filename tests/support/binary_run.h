// Running the real tarnwick binary from a test: its exit status, stdout and stderr, and
// temporary folders to run it in.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::testing {

struct BinaryResult {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs the tarnwick binary with `args` in folder `cwd`, without a terminal (stdin from
// /dev/null), and waits for it.
inline BinaryResult runTarnwick(const std::vector<std::string>& args,
                                const std::filesystem::path& cwd) {
  TempDir outputs;
  const std::string outPath = (outputs / "stdout").string(),
                    errPath = (outputs / "stderr").string();
  // Everything the child needs is made before the fork: it only opens files and execs.
  std::string binary = TARNWICK_BINARY;
  std::vector<std::string> copies(args);
  std::vector<char*> argv{binary.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(outPath.c_str(), "w", stdout) ||
        !std::freopen(errPath.c_str(), "w", stderr)) {
      ::_exit(126);
    }
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  while (::waitpid(child, &wstatus, 0) < 0) {
  }
  BinaryResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = readBytes(outPath);
  result.err = readBytes(errPath);
  return result;
}

}  // namespace tarnwick::testing
