/*
 * Sums kernel counters over a process's threads by walking its /proc task folder and reading a
 * small text file for each one. A thread that ends between the listing and the read adds nothing
 * to the sum.
 */
#include "support/process_figures.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace tarnwick::testing {

namespace {

// Calls `each` with the /proc folder of every thread of `pid`; how many there were.
int forEachThread(pid_t pid, const std::function<void(const std::string&)>& each) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  int threads = 0;
  // A folder that cannot be opened counts as no threads, so a process already gone gives zero
  // totals, not an error.
  if (DIR* dir = opendir(tasks.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      each(tasks + "/" + entry->d_name);
      ++threads;
    }
    closedir(dir);
  }
  return threads;
}

}  // namespace

long long cpuNanos(pid_t pid) {
  long long total = 0;
  forEachThread(pid, [&](const std::string& task) {
    std::ifstream in(task + "/schedstat");
    long long ran = 0;
    if (in >> ran) total += ran;
  });
  return total;
}

long long contextSwitches(pid_t pid, int* threads) {
  long long total = 0;
  const int counted = forEachThread(pid, [&](const std::string& task) {
    total += procField(task + "/status", "voluntary_ctxt_switches") +
             procField(task + "/status", "nonvoluntary_ctxt_switches");
  });
  if (threads != nullptr) *threads = counted;
  return total;
}

long long procField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // The colon stops a name from matching a longer one that begins with it. For "syscw: 12"
    // parsing starts at offset 6; atoll skips the blank and stops before a unit such as kB.
    if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
  }
  return 0;
}

}  // namespace tarnwick::testing
