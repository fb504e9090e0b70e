// A benchmark harness, not a test: runs a program on a pty (80 x 25 xterm-256color by
// default), types a script of keys into it, and reports for each phase of the script
// the bytes the program wrote and the CPU it used (utime + stime from /proc/<pid>/stat).
//
//   pty_meter [--term T] [--rows R] [--cols C] [--script STEPS] [--dump FILE] -- program ...
//
// STEPS, separated by ';': "wait S" (seconds), "type TEXT" (\e \r \n \\ escapes),
// "phase NAME" (starts a new measured phase). At the end the program gets SIGTERM.
// --dump keeps everything the program wrote in FILE.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Phase {
  std::string name;
  double start = 0, end = 0;
  long long bytes = 0;
  long long cpuStart = 0, cpuEnd = 0;
};

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// utime + stime of `pid` in clock ticks.
long long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(all.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) {
      stime = std::stoll(field);
      break;
    }
  }
  return utime + stime;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 'e' ? '\033' : c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string term = "xterm-256color", script = "phase run;wait 10", dump;
  int rows = 25, cols = 80;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) break;
    if (arg == "--term")
      term = argv[++i];
    else if (arg == "--rows")
      rows = std::atoi(argv[++i]);
    else if (arg == "--cols")
      cols = std::atoi(argv[++i]);
    else if (arg == "--script")
      script = argv[++i];
    else if (arg == "--dump")
      dump = argv[++i];
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: pty_meter [--term T] [--rows R] [--cols C] [--script S] -- cmd\n");
    return 64;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", term.c_str(), 1);
    execvp(argv[i], argv + i);
    _exit(127);
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  std::vector<Phase> phases{{"start"}};
  phases.back().start = seconds();
  long long total = 0;
  std::ofstream dumpFile;
  if (!dump.empty()) dumpFile.open(dump, std::ios::binary);
  auto pump = [&](double until) {
    do {
      pollfd fd{master, POLLIN, 0};
      const double left = until - seconds();
      poll(&fd, 1, left > 0 ? static_cast<int>(left * 1000) + 1 : 0);
      char buffer[65536];
      for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        phases.back().bytes += n;
        if (dumpFile) dumpFile.write(buffer, n);
        total += n;
      }
    } while (seconds() < until);
  };

  std::stringstream steps(script);
  for (std::string step; std::getline(steps, step, ';');) {
    const auto space = step.find(' ');
    const std::string verb = step.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : step.substr(space + 1);
    if (verb == "wait") {
      pump(seconds() + std::stod(rest));
    } else if (verb == "type") {
      const std::string bytes = unescape(rest);
      [[maybe_unused]] ssize_t n = write(master, bytes.data(), bytes.size());
      pump(seconds());
    } else if (verb == "phase") {
      phases.back().end = seconds();
      phases.back().cpuEnd = cpuTicks(pid);
      Phase next{rest};
      next.start = phases.back().end;
      next.cpuStart = phases.back().cpuEnd;
      phases.push_back(next);
    }
  }
  phases.back().end = seconds();
  phases.back().cpuEnd = cpuTicks(pid);
  kill(pid, SIGTERM);
  pump(seconds() + 0.2);
  waitpid(pid, nullptr, 0);

  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf("%-12s %8s %10s %12s %8s\n", "phase", "seconds", "bytes", "bytes/s", "cpu%");
  for (const Phase& p : phases) {
    const double length = p.end - p.start;
    std::printf("%-12s %8.2f %10lld %12.1f %8.2f\n", p.name.c_str(), length, p.bytes,
                length > 0 ? p.bytes / length : 0.0,
                length > 0 ? 100.0 * (p.cpuEnd - p.cpuStart) / tick / length : 0.0);
  }
  std::printf("total bytes %lld\n", total);
  return 0;
}
