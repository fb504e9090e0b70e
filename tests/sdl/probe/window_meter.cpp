// A benchmark harness, not a test: starts Xvfb, runs tarnwick in its window there, and
// reports the time from the start to the first picture on screen, then the CPU, the
// wake-ups (context switches of all its threads) and the peak memory over a phase, with
// sound beside the same program muted, its floor measured in the same run.
//
//   window_meter [--seconds S] [--settle S] [--rounds N] [--label NAME] -- program args...
//
// The program is started with DISPLAY set to the new server, N times (default 3) with
// "--mute" added and N times without, turn about; the medians are shown. Once its window
// shows something other than black, `settle` seconds pass (default 1), then the phase of
// `seconds` (default 10) is measured. The program then gets SIGTERM. Xvfb's own CPU over
// the phase is reported too, since the display server does the window's copying. CPU is the
// kernel's run time of all the threads (/proc/PID/task/*/schedstat). Sound needs a device:
// SDL_AUDIODRIVER=dummy gives one anywhere. To meter play, give the program a replay:
// -- build/tarnwick --window --replay tests/replays/completed_pit.replay
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sdl/x11_windows.h"
#include "support/process_figures.h"

namespace {

using tarnwick::testing::findWindow;
using tarnwick::testing::ignoreXErrors;
using tarnwick::testing::showsSomething;

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Run time of all threads of `pid`, in seconds.
double cpuSeconds(pid_t pid) { return static_cast<double>(tarnwick::testing::cpuNanos(pid)) / 1e9; }

}  // namespace

int main(int argc, char** argv) {
  double phaseSeconds = 10, settle = 1;
  int rounds = 3;
  std::string label = "run";
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (first + 1 >= argc) break;
    if (arg == "--seconds")
      phaseSeconds = std::atof(argv[++first]);
    else if (arg == "--settle")
      settle = std::atof(argv[++first]);
    else if (arg == "--label")
      label = argv[++first];
    else if (arg == "--rounds")
      rounds = std::max(1, std::atoi(argv[++first]));
  }
  if (first >= argc) {
    std::fprintf(
        stderr,
        "usage: window_meter [--seconds S] [--settle S] [--rounds N] [--label NAME] -- program "
        "args...\n");
    return 2;
  }

  // Xvfb on a free display: it writes the number it took to the pipe.
  int numberPipe[2];
  if (pipe(numberPipe) != 0) return 1;
  const pid_t xvfb = fork();
  if (xvfb == 0) {
    close(numberPipe[0]);
    const std::string fd = std::to_string(numberPipe[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(numberPipe[1]);
  char number[32] = {};
  if (read(numberPipe[0], number, sizeof number - 1) <= 0) {
    std::fprintf(stderr, "window_meter: Xvfb did not start (install xvfb)\n");
    return 1;
  }
  close(numberPipe[0]);
  const std::string displayName = ":" + std::string(number, std::strcspn(number, "\n"));
  setenv("DISPLAY", displayName.c_str(), 1);
  XSetErrorHandler(ignoreXErrors);
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) {
    std::fprintf(stderr, "window_meter: cannot reach Xvfb at %s\n", displayName.c_str());
    kill(xvfb, SIGTERM);
    return 1;
  }

  struct Figures {
    double firstPicture = 0, cpu = 0, wakeups = 0, xvfbCpu = 0, peakMiB = 0;
    int threads = 0;
  };
  // One run of the program, muted or not; nothing when it showed nothing.
  auto once = [&](bool mute) -> std::optional<Figures> {
    std::vector<char*> args(argv + first, argv + argc);
    char muteOption[] = "--mute";
    if (mute) args.push_back(muteOption);
    args.push_back(nullptr);
    const double start = seconds();
    const pid_t program = fork();
    if (program == 0) {
      execvp(args[0], args.data());
      _exit(127);
    }
    double shown = 0;
    while (seconds() - start < 20) {
      int status = 0;
      if (waitpid(program, &status, WNOHANG) == program) {
        std::fprintf(stderr, "window_meter: the program ended before it showed anything\n");
        return std::nullopt;
      }
      const Window window = findWindow(display, DefaultRootWindow(display), "Tarnwick");
      if (window && showsSomething(display, window)) {
        shown = seconds();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));

    Figures f;
    const double cpu0 = cpuSeconds(program), xvfb0 = cpuSeconds(xvfb), t0 = seconds();
    const long long switches0 = tarnwick::testing::contextSwitches(program, &f.threads);
    std::this_thread::sleep_for(std::chrono::duration<double>(phaseSeconds));
    const double elapsed = seconds() - t0;
    f.cpu = (cpuSeconds(program) - cpu0) * 100 / elapsed;
    f.xvfbCpu = (cpuSeconds(xvfb) - xvfb0) * 1e3 / elapsed;
    f.wakeups =
        static_cast<double>(tarnwick::testing::contextSwitches(program, &f.threads) - switches0) /
        elapsed;
    f.peakMiB = static_cast<double>(tarnwick::testing::procField(
                    "/proc/" + std::to_string(program) + "/status", "VmHWM")) /
                1024;
    f.firstPicture = shown > 0 ? (shown - start) * 1e3 : -1.0;
    kill(program, SIGTERM);
    waitpid(program, nullptr, 0);
    return f;
  };

  std::vector<Figures> runs[2];  // muted, with sound
  for (int round = 0; round < rounds; ++round) {
    for (int sound = 0; sound < 2; ++sound) {
      if (std::optional<Figures> f = once(sound == 0)) runs[sound].push_back(*f);
    }
  }
  auto median = [](const std::vector<Figures>& all, double Figures::*field) {
    std::vector<double> values;
    for (const Figures& f : all) values.push_back(f.*field);
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
  };
  double mutedCpu = 0;
  for (int sound = 0; sound < 2; ++sound) {
    const std::vector<Figures>& all = runs[sound];
    if (all.empty()) continue;
    const double cpu = median(all, &Figures::cpu);
    if (sound == 0) mutedCpu = cpu;
    std::printf(
        "%s, %s: medians of %zu runs: first picture %.0f ms after start; over %.1f s: CPU "
        "%.3f %% of a core, %.1f wake-ups/s in %d threads, Xvfb %.2f ms/s; peak RSS %.1f MiB",
        label.c_str(), sound ? "with sound" : "muted", all.size(),
        median(all, &Figures::firstPicture), phaseSeconds, cpu, median(all, &Figures::wakeups),
        all.back().threads, median(all, &Figures::xvfbCpu), median(all, &Figures::peakMiB));
    if (sound == 1 && mutedCpu > 0) std::printf("; CPU %.2f x muted", cpu / mutedCpu);
    std::printf("\n");
  }
  XCloseDisplay(display);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  return 0;
}
