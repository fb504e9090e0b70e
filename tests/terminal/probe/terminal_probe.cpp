// A small program that drives the terminal backend for the platform tests: it shows a
// screen of every code and colour or the frames of a recorded run one key at a time, logs
// the keys it reads, or ends in the ways the game can end (a key, a signal, a crash).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "console/cp437.h"
#include "console/error_stop.h"
#include "console/screen.h"
#include "frontends/terminal/terminal_run.h"
#include "terminal/probe/code_chart.h"
#include "terminal/recorded_frames.h"

namespace {

using namespace tarnwick::console;
using tarnwick::terminal::runOnTerminal;

std::string hex(const Key& key) {
  std::string out;
  char buffer[4];
  for (unsigned char c : key) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    out += buffer;
  }
  return out;
}

constexpr int TurnsPlayed = 100;

// The read calls this process has made (syscr), by one read of /proc/self/io: one look adds
// the same number of calls each time.
long readCalls() {
  const int fd = open("/proc/self/io", O_RDONLY);
  if (fd < 0) return -1;
  char text[1024];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* field = std::strstr(text, "syscr:");
  return field != nullptr ? std::atol(field + 6) : -1;
}

void run(Backend& backend, const std::string& mode, const char* log, const char* shown) {
  if (mode == "frames") {
    // Each frame of the recording, the next one after any key but "q".
    for (const Screen& frame : tarnwick::testing::replayFrames(log)) {
      backend.present(frame);
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "q") return;
      }
    }
    for (;;) {
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "q") return;
      }
    }
  }
  if (mode == "burst") {
    // Every frame at once on an output that never blocks (the terminal's own O_NONBLOCK
    // left on, as another program may leave it); "shown" logged once all are written.
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
    for (const Screen& frame : tarnwick::testing::replayFrames(log)) backend.present(frame);
    if (shown != nullptr) std::ofstream(shown) << "shown" << std::endl;
    for (;;) {
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "q") return;
      }
    }
  }
  if (mode == "codes") {
    backend.present(tarnwick::testing::codeChart());
    for (;;) {
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "q") return;
      }
    }
  }
  if (mode == "keys") {
    // Each key as hex on its own line; "!" marks the end of a case, "#" ends the run.
    Screen screen;
    screen.printRaw("keys");
    backend.present(screen);
    std::ofstream out(log);
    out << "ready" << std::endl;
    for (;;) {
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "#") return;
        out << (*key == "!" ? std::string("--") : hex(*key)) << std::endl;
      }
    }
  }
  if (mode == "wait" || mode == "crash" || mode == "abort") {
    Screen screen;
    screen.setColor(14, 1);
    screen.printRaw("waiting");
    backend.present(screen);
    if (log != nullptr) std::ofstream(log) << "ready" << std::endl;
    if (mode == "crash") {
      backend.sleepUntil(backend.now() + 0.05);
      // A write to a page with no access: a real fault, which no sanitizer reports first.
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile int*>(page) = 1;
    }
    if (mode == "abort") {
      backend.sleepUntil(backend.now() + 0.05);
      std::abort();
    }
    for (;;) {
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "q") return;
      }
    }
  }
  if (mode == "turns") {
    // Turns as the game plays them, 10 ms each: a new frame, a key polled, the rest
    // discarded, the wait to the turn's end. Logs each key read, then how many read calls
    // the turns made ("reads N"); "q" ends.
    std::ofstream out(log);
    const long overhead = readCalls() - readCalls();  // what one look costs itself
    out << "ready" << std::endl;
    const long before = readCalls();
    double deadline = backend.now();
    for (int turn = 0; turn < TurnsPlayed; ++turn) {
      Screen screen;
      screen.printRaw(std::to_string(turn));
      backend.present(screen);
      if (auto key = backend.readKey()) out << hex(*key) << std::endl;
      while (auto key = backend.readKey()) out << hex(*key) << std::endl;
      deadline += 0.010;
      backend.sleepUntil(deadline);
    }
    const long reads = readCalls() - before - overhead;
    out << "reads " << reads << std::endl;
    for (;;) {
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "q") return;
      }
    }
  }
  if (mode == "clock") {
    // Logs the game clock each time a key comes; "#" ends.
    Screen screen;
    screen.printRaw("clock");
    backend.present(screen);
    std::ofstream out(log);
    out << "ready " << backend.now() << std::endl;
    for (;;) {
      backend.waitForKey(Forever);
      while (auto key = backend.readKey()) {
        if (*key == "#") return;
        out << backend.now() << std::endl;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: terminal_probe codes|keys|wait|crash|abort|clock|turns [log] | frames REPLAY | "
        "burst REPLAY SHOWN\n");
    return 64;
  }
  const std::string mode = argv[1];
  const char* log = argc > 2 ? argv[2] : nullptr;
  const char* shown = argc > 3 ? argv[3] : nullptr;
  // The game's own lifecycle around the probe: signals, restore, the end by a signal.
  return runOnTerminal(
      [&](Backend& backend) {
        run(backend, mode, log, shown);
        return 0;
      },
      {});
}
