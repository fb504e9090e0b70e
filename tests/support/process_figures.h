// What the kernel counts for a running program, read from /proc: the meters' common ground.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarnwick::testing {

// Run time of all threads of `pid` so far, in nanoseconds (/proc/PID/task/*/schedstat).
long long cpuNanos(pid_t pid);

// Context switches of all threads of `pid`: each is a thread going to sleep or being woken.
// `threads`, where given, gets how many threads were counted.
long long contextSwitches(pid_t pid, int* threads = nullptr);

// The number after "NAME:" in a /proc file of that shape ("syscw: 12", "VmHWM: 5120 kB");
// 0 where the file or the line is missing.
long long procField(const std::string& path, const std::string& name);

}  // namespace tarnwick::testing
