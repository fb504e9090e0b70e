// A benchmark, not a test: what the real binary costs on an 80 x 25 pty, each figure beside
// its floor measured in the same run. A recorded pit replayed at its pace, on xterm-256color
// and on the same entry without rep, muted and with sound: bytes, write calls, frames, CPU
// and wake-ups per turn of the first pit, and the peak memory, beside the floor program (a
// loop on the same pty that waits a turn's time on its input and writes the same bytes a
// turn, in one write) and beside the muted replay, at the recorded pace and at speed 0; the
// start: the time from exec to the title on screen and the peak memory, muted and with sound
// tried; and the menu left alone: bytes, CPU and wake-ups a second while it waits, with sound
// beside muted.
//
//   terminal_meter [--binary PATH] [--replay FILE] [--rounds N] [--starts N] [--idle SECONDS]
//
// Each replay and the menu run N times (default 3) and the medians are shown; the start runs
// N times (default 20). Sound needs a device: SDL_AUDIODRIVER=dummy gives one anywhere.
// What the program writes is fed to a model terminal to see what it shows: the pit is on
// screen while its status line is; a turn is counted from the recording played headless.
// CPU is the kernel's run time of all the program's threads (/proc/PID/task/*/schedstat),
// wake-ups their context switches (/proc/PID/task/*/status), write calls its syscw
// (/proc/PID/io), the peak memory its maximum resident set (wait4).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/process_figures.h"
#include "terminal/recorded_frames.h"
#include "terminal/vt_model.h"

namespace {

using namespace tarnwick;

double seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

long long procField(pid_t pid, const char* file, const std::string& name) {
  return testing::procField("/proc/" + std::to_string(pid) + "/" + file, name);
}

// Whether `pid` has ended, leaving it to be waited for (wait4 in waitForEnd takes its figures).
bool ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The floor program: `turns` turns of `period` seconds, each a wait on the input until its
// deadline (a key read if one came) and one write of `bytes` bytes that show on the screen.
int floorProgram(int turns, double period, int bytes) {
  std::string frame = "\033[H";
  while (static_cast<int>(frame.size()) < bytes)
    frame += static_cast<char>('a' + frame.size() % 26);
  frame.resize(static_cast<std::size_t>(std::max(bytes, 3)));
  double deadline = seconds();
  for (int turn = 0; turn < turns; ++turn) {
    deadline += period;
    for (;;) {
      const double left = deadline - seconds();
      if (left <= 0) break;
      pollfd in{0, POLLIN, 0};
      if (poll(&in, 1, static_cast<int>(left * 1000) + 1) > 0) {
        char key[64];
        if (::read(0, key, sizeof key) <= 0) return 0;
      }
    }
    if (write(1, frame.data(), frame.size()) < 0) return 1;
  }
  return 0;
}

struct Sample {
  long long bytes = 0, cpu = 0, writes = 0, wakeups = 0;
  double time = 0;
};

Sample sample(pid_t pid, long long bytes) {
  return {bytes, testing::cpuNanos(pid), procField(pid, "io", "syscw"),
          testing::contextSwitches(pid), seconds()};
}

// The program on a new pty, what it wrote fed to a model terminal.
class Run {
 public:
  Run(const std::vector<std::string>& argv, const std::string& term, const std::string& terminfo) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    start_ = seconds();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", term.c_str(), 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      if (!terminfo.empty()) setenv("TERMINFO", terminfo.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~Run() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  // Reads what came within `timeout` seconds into the model; whether anything did.
  bool read(double timeout) {
    pollfd fd{master_, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(timeout * 1000));
    bool got = false;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      model_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      bytes_ += n;
      got = true;
    }
    return got;
  }

  bool shows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      std::string line;
      for (int column = 1; column <= 80; ++column) line += model_.cell(row, column).text;
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  bool showsPit() const {
    auto at = [this](int column, const std::string& word) {
      for (std::size_t i = 0; i < word.size(); ++i) {
        if (model_.cell(25, column + static_cast<int>(i)).text != std::string(1, word[i]))
          return false;
      }
      return true;
    };
    return at(20, "level") && at(40, "SCORE") && at(60, "strength");
  }

  // Waits for the end; the peak resident memory in kB, or -1.
  long waitForEnd(double timeout) {
    const double until = seconds() + timeout;
    while (seconds() < until) {
      read(0.01);
      int status = 0;
      rusage usage{};
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        ended_ = true;
        return usage.ru_maxrss;
      }
    }
    return -1;
  }

  void type(const std::string& bytes) {
    [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
  }
  pid_t pid() const { return pid_; }
  long long bytes() const { return bytes_; }
  double started() const { return start_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  double start_ = 0;
  long long bytes_ = 0;
  testing::VtModel model_{testing::VtModel::Settings{}};
};

struct Terminal {
  std::string label, term, terminfo;
};

// The first pit's turns and frames, from the recording played headless.
struct Flight {
  int turns = 0, frames = 0;
};
Flight firstFlight(const std::string& replay) {
  const std::vector<console::Screen> frames = testing::replayFrames(replay);
  Flight flight;
  bool started = false;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!testing::showsPit(frames[i])) {
      if (started) break;
      continue;
    }
    if (started && testing::movedUpOneRow(frames[i - 1], frames[i])) ++flight.turns;
    started = true;
    ++flight.frames;
  }
  return flight;
}

struct ReplayFigures {
  double bytes = 0, writes = 0, cpu = 0, wakeups = 0, peakMb = 0, period = 0;
};

// One replay of the recording; nothing when the pit never showed.
std::optional<ReplayFigures> replayOnce(const std::string& binary, const std::string& replay,
                                        const Terminal& terminal, const Flight& flight, bool mute) {
  std::vector<std::string> argv = {binary, "--replay", replay};
  if (mute) argv.push_back("--mute");
  Run run(argv, terminal.term, terminal.terminfo);
  std::optional<Sample> first, last;
  bool over = false;
  const double until = seconds() + 600;
  while (!over && seconds() < until) {
    if (!run.read(0.05)) {
      if (ended(run.pid())) break;
      continue;
    }
    if (run.showsPit()) {
      const Sample now = sample(run.pid(), run.bytes());
      if (!first) first = now;
      last = now;
    } else if (first) {
      over = true;
    }
  }
  const long peak = run.waitForEnd(600);
  if (!first || !last || flight.turns == 0) return std::nullopt;
  const double turns = flight.turns;
  return ReplayFigures{static_cast<double>(last->bytes - first->bytes) / turns,
                       static_cast<double>(last->writes - first->writes) / turns,
                       static_cast<double>(last->cpu - first->cpu) / turns / 1000.0,
                       static_cast<double>(last->wakeups - first->wakeups) / turns,
                       peak / 1024.0,
                       (last->time - first->time) / turns};
}

// One run of the floor program on the same pty: its CPU and wake-ups a turn, from its first
// write to its last.
std::optional<ReplayFigures> floorOnce(const std::string& self, const Terminal& terminal, int turns,
                                       double period, int bytes) {
  Run run({self, "--floor-program", std::to_string(turns), std::to_string(period),
           std::to_string(bytes)},
          terminal.term, terminal.terminfo);
  std::optional<Sample> first, last;
  int reads = 0;
  const double until = seconds() + 600;
  while (seconds() < until) {
    if (!run.read(0.05)) {
      if (ended(run.pid())) break;
      continue;
    }
    ++reads;
    const Sample now = sample(run.pid(), run.bytes());
    if (!first) first = now;
    last = now;
  }
  const long peak = run.waitForEnd(60);
  if (!first || reads < 2) return std::nullopt;
  const double counted = turns - 1;
  return ReplayFigures{static_cast<double>(last->bytes - first->bytes) / counted,
                       static_cast<double>(last->writes - first->writes) / counted,
                       static_cast<double>(last->cpu - first->cpu) / counted / 1000.0,
                       static_cast<double>(last->wakeups - first->wakeups) / counted,
                       peak / 1024.0,
                       (last->time - first->time) / counted};
}

// The median of each figure of `runs`.
ReplayFigures medians(const std::vector<ReplayFigures>& runs) {
  auto of = [&runs](double ReplayFigures::*field) {
    std::vector<double> values;
    for (const ReplayFigures& run : runs) values.push_back(run.*field);
    return median(values);
  };
  return {of(&ReplayFigures::bytes),   of(&ReplayFigures::writes), of(&ReplayFigures::cpu),
          of(&ReplayFigures::wakeups), of(&ReplayFigures::peakMb), of(&ReplayFigures::period)};
}

void printFigures(const std::string& label, const ReplayFigures& f, double framesPerTurn,
                  const ReplayFigures* floor) {
  std::printf("%-26s %10.1f %11.2f %11.2f %11.1f %10.2f %8.1f MB", label.c_str(), f.bytes, f.writes,
              framesPerTurn, f.cpu, f.wakeups, f.peakMb);
  if (floor && floor->cpu > 0) std::printf("  CPU %.2f x the floor", f.cpu / floor->cpu);
  std::printf("\n");
}

// `rounds` replays, muted, then with sound, then the floor program as many times, turn about
// (CPU varies from run to run and with what else the machine does): the medians of each.
void meterReplay(const std::string& binary, const std::string& self, const std::string& replay,
                 const Terminal& terminal, const Flight& flight, int rounds, bool withSound) {
  std::vector<ReplayFigures> muted, sound, floor;
  for (int i = 0; i < rounds; ++i) {
    if (std::optional<ReplayFigures> f = replayOnce(binary, replay, terminal, flight, true)) {
      muted.push_back(*f);
      if (withSound) {
        if (std::optional<ReplayFigures> s = replayOnce(binary, replay, terminal, flight, false))
          sound.push_back(*s);
      }
      const int bytes = static_cast<int>(f->bytes + 0.5);
      if (std::optional<ReplayFigures> g =
              floorOnce(self, terminal, flight.turns, f->period, bytes))
        floor.push_back(*g);
    }
  }
  if (muted.empty()) {
    std::printf("%-26s no pit seen\n", terminal.label.c_str());
    return;
  }
  const double framesPerTurn = flight.frames / static_cast<double>(flight.turns);
  const ReplayFigures floorFigures = medians(floor);
  const ReplayFigures mutedFigures = medians(muted);
  printFigures(terminal.label + ", muted", mutedFigures, framesPerTurn,
               floor.empty() ? nullptr : &floorFigures);
  if (!sound.empty()) {
    const ReplayFigures soundFigures = medians(sound);
    printFigures(terminal.label + ", sound", soundFigures, framesPerTurn,
                 floor.empty() ? nullptr : &floorFigures);
    std::printf("%-26s CPU with sound %.2f x muted\n", "",
                mutedFigures.cpu > 0 ? soundFigures.cpu / mutedFigures.cpu : 0);
  }
  if (!floor.empty()) {
    std::printf("%-26s %10.1f %11.2f %11s %11.1f %10.2f   (a turn of %.1f ms)\n",
                "  the floor program", floorFigures.bytes, floorFigures.writes, "1.00",
                floorFigures.cpu, floorFigures.wakeups, mutedFigures.period * 1000);
  }
}

struct Idle {
  double bytes = 0, cpu = 0, wakeups = 0;  // a second
};

// The menu left alone: a second of it, once whatever follows the title (the sound) has settled.
Idle idleOnce(const std::string& binary, bool mute, double idle) {
  std::vector<std::string> argv = {binary};
  if (mute) argv.push_back("--mute");
  Run run(argv, "xterm-256color", "");
  const double until = seconds() + 10;
  while (!run.shows("Choose one:") && seconds() < until) run.read(0.001);
  const double settle = seconds() + 0.5;
  while (seconds() < settle) run.read(0.05);
  const Sample before = sample(run.pid(), run.bytes());
  const double stop = seconds() + idle;
  while (seconds() < stop) run.read(0.05);
  const Sample after = sample(run.pid(), run.bytes());
  run.type("q");
  run.waitForEnd(10);
  const double span = after.time - before.time;
  return {static_cast<double>(after.bytes - before.bytes) / span,
          static_cast<double>(after.cpu - before.cpu) / 1000.0 / span,
          static_cast<double>(after.wakeups - before.wakeups) / span};
}

// The menu muted and with sound, `rounds` times turn about: the medians.
void meterIdle(const std::string& binary, int rounds, double idle) {
  std::vector<double> bytes[2], cpu[2], woken[2];
  for (int i = 0; i < rounds; ++i) {
    for (int sound = 0; sound < 2; ++sound) {
      const Idle figures = idleOnce(binary, sound == 0, idle);
      bytes[sound].push_back(figures.bytes);
      cpu[sound].push_back(figures.cpu);
      woken[sound].push_back(figures.wakeups);
    }
  }
  for (int sound = 0; sound < 2; ++sound) {
    std::printf(
        "menu idle %-16s %d x %.1f s: %.1f bytes/s, %.1f us CPU/s (%.3f %% of a core), "
        "%.1f wake-ups/s (medians)\n",
        sound ? "with sound" : "--mute", rounds, idle, median(bytes[sound]), median(cpu[sound]),
        median(cpu[sound]) / 1e4, median(woken[sound]));
  }
}

void meterStarts(const std::string& binary, const std::string& label, bool mute, int starts) {
  std::vector<double> titles;
  long peak = 0;
  for (int i = 0; i < starts; ++i) {
    std::vector<std::string> argv = {binary};
    if (mute) argv.push_back("--mute");
    Run run(argv, "xterm-256color", "");
    const double until = seconds() + 10;
    while (!run.shows("Choose one:") && seconds() < until) run.read(0.001);
    titles.push_back((seconds() - run.started()) * 1000.0);
    run.type("q");
    peak = std::max(peak, run.waitForEnd(10));
  }
  std::sort(titles.begin(), titles.end());
  std::printf("start %-20s title at %6.2f ms (median of %d, fastest %.2f), peak RSS %.1f MB\n",
              label.c_str(), titles[titles.size() / 2], starts, titles.front(), peak / 1024.0);
}

// A copy of the recording `from` in `to` whose player first sets speed `digit` on the speed
// screen ("p", the digit) and then presses "s" at the title as recorded; false when it has
// no "s" at the title.
bool atSpeed(const std::string& from, char digit, const std::string& to) {
  std::ifstream in(from);
  std::ofstream out(to);
  bool done = false;
  for (std::string line; std::getline(in, line);) {
    if (!done && line == "key \"s\"") {
      out << "key \"p\"\nkey \"" << digit << "\"\n";
      done = true;
    }
    out << line << "\n";
  }
  return done && static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--floor-program")
    return floorProgram(std::atoi(argv[2]), std::atof(argv[3]), std::atoi(argv[4]));
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  std::string binary = TARNWICK_BINARY;
  std::string replay = std::string(TARNWICK_SOURCE_DIR) + "/tests/replays/completed_pit.replay";
  int starts = 20, rounds = 3;
  double idle = 2;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--binary") {
      binary = argv[i + 1];
    } else if (option == "--replay") {
      replay = argv[i + 1];
    } else if (option == "--starts") {
      starts = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--rounds") {
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (option == "--idle") {
      idle = std::atof(argv[i + 1]);
    } else {
      std::fprintf(stderr,
                   "usage: terminal_meter [--binary PATH] [--replay FILE] [--rounds N] "
                   "[--starts N] [--idle SECONDS]\n");
      return 64;
    }
  }

  // xterm-256color without rep: the same entry with rep cancelled, compiled by tic.
  char folder[] = "/tmp/tarnwick-meter-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string source = std::string(folder) + "/norep.src";
  std::ofstream(source) << "tarnwick-norep|xterm-256color without rep,\n"
                           "\trep@, use=xterm-256color,\n";
  const std::string tic = std::string("tic -x -o ") + folder + " " + source + " 2>/dev/null";
  const bool haveNoRep = std::system(tic.c_str()) == 0;

  const Flight flight = firstFlight(replay);
  std::printf("%s, %s: pit 1 has %d turns in %d frames\n\n", binary.c_str(), replay.c_str(),
              flight.turns, flight.frames);
  std::printf("%-26s %10s %11s %11s %11s %10s %11s\n", "pit 1 replayed on a pty", "bytes/turn",
              "writes/turn", "frames/turn", "CPU us/turn", "wakes/turn", "peak RSS");
  meterReplay(binary, self, replay, {"xterm-256color", "xterm-256color", ""}, flight, rounds, true);
  if (haveNoRep) {
    meterReplay(binary, self, replay, {"xterm no rep", "tarnwick-norep", folder}, flight, rounds,
                false);
  } else {
    std::printf("xterm-256color, no rep     (tic could not compile the entry)\n");
  }
  // The same run at speed 0, the fastest pace: the speed screen opened from the title and
  // "0" chosen before the start, every later key as recorded.
  const std::string fastest = std::string(folder) + "/speed0.replay";
  if (atSpeed(replay, '0', fastest)) {
    meterReplay(binary, self, fastest, {"xterm-256color, speed 0", "xterm-256color", ""}, flight,
                rounds, true);
  } else {
    std::printf("speed 0                    (the recording has no start at the title)\n");
  }
  std::printf("\n");
  if (idle > 0) meterIdle(binary, rounds, idle);
  meterStarts(binary, "--mute", true, starts);
  meterStarts(binary, "with sound", false, starts);
  std::filesystem::remove_all(folder);
  return 0;
}
