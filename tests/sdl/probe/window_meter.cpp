// A benchmark harness, not a test: starts Xvfb, runs tarnwick in its window there, and
// reports the time from the start to the first picture on screen, then the CPU, the
// wake-ups (context switches of all its threads) and the peak memory over a phase.
//
//   window_meter [--seconds S] [--settle S] [--label NAME] -- program args...
//
// The program is started with DISPLAY set to the new server; once its window shows
// something other than black, `settle` seconds pass (default 1), then the phase of
// `seconds` (default 10) is measured. The program then gets SIGTERM. Xvfb's own CPU over
// the phase is reported too, since the display server does the window's copying.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// utime + stime of `pid` (all its threads) in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A number from /proc/<pid>/status or a task's status ("VmHWM:", "voluntary_ctxt_switches:").
long long statusField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::atoll(line.c_str() + name.size());
  }
  return 0;
}

// Context switches of all threads of `pid`: each is a thread going to sleep or being woken.
long long switches(pid_t pid, int& threads) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  long long total = 0;
  threads = 0;
  if (DIR* tasks = opendir(dir.c_str())) {
    while (dirent* entry = readdir(tasks)) {
      if (entry->d_name[0] == '.') continue;
      const std::string status = dir + "/" + entry->d_name + "/status";
      total += statusField(status, "voluntary_ctxt_switches:") +
               statusField(status, "nonvoluntary_ctxt_switches:");
      ++threads;
    }
    closedir(tasks);
  }
  return total;
}

// The first window named `name` under `root`, or 0.
Window findWindow(Display* display, Window root, const char* name) {
  Window parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    if (XFetchName(display, children[i], &title) && title) {
      if (std::strcmp(title, name) == 0) found = children[i];
      XFree(title);
    }
    if (!found) found = findWindow(display, children[i], name);
  }
  if (children) XFree(children);
  return found;
}

// Whether `window` shows any pixel that is not black.
bool showsSomething(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < image->height && !lit; y += 2)
    for (int x = 0; x < image->width && !lit; ++x) lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  double phaseSeconds = 10, settle = 1;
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
  }
  if (first >= argc) {
    std::fprintf(
        stderr,
        "usage: window_meter [--seconds S] [--settle S] [--label NAME] -- program args...\n");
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

  const double start = seconds();
  const pid_t program = fork();
  if (program == 0) {
    execvp(argv[first], argv + first);
    _exit(127);
  }
  double shown = 0;
  while (seconds() - start < 20) {
    int status = 0;
    if (waitpid(program, &status, WNOHANG) == program) {
      std::fprintf(stderr, "window_meter: the program ended before it showed anything\n");
      kill(xvfb, SIGTERM);
      return 1;
    }
    const Window window = findWindow(display, DefaultRootWindow(display), "Tarnwick");
    if (window && showsSomething(display, window)) {
      shown = seconds();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(settle));

  int threads = 0;
  const double cpu0 = cpuSeconds(program), xvfb0 = cpuSeconds(xvfb), t0 = seconds();
  const long long switches0 = switches(program, threads);
  std::this_thread::sleep_for(std::chrono::duration<double>(phaseSeconds));
  const double elapsed = seconds() - t0;
  const double cpu = cpuSeconds(program) - cpu0, xvfbCpu = cpuSeconds(xvfb) - xvfb0;
  const long long woken = switches(program, threads) - switches0;
  const long long peakKiB = statusField("/proc/" + std::to_string(program) + "/status", "VmHWM:");

  std::printf(
      "%s: first picture %.0f ms after start; over %.1f s: CPU %.2f ms/s (%.2f %% of a core), "
      "%.1f wake-ups/s in %d threads, Xvfb %.2f ms/s; peak RSS %.1f MiB\n",
      label.c_str(), shown > 0 ? (shown - start) * 1e3 : -1.0, elapsed, cpu * 1e3 / elapsed,
      cpu * 100 / elapsed, static_cast<double>(woken) / elapsed, threads, xvfbCpu * 1e3 / elapsed,
      static_cast<double>(peakKiB) / 1024);
  kill(program, SIGTERM);
  waitpid(program, nullptr, 0);
  XCloseDisplay(display);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  return 0;
}
