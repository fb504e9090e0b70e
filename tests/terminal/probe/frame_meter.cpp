// A benchmark, not a test: the bytes the frame writer sends for every frame of a recorded
// run, per turn of each flight, on a few terminals (their terminfo entries), and the time the
// cell diff and the writer take per turn, beside the floor of those frames.
//
//   frame_meter [REPLAY]     (default: tests/replays/completed_pit.replay)
//   frame_meter --bytes TERM FIRST LAST [REPLAY]
//                            the bytes of frames FIRST..LAST on TERM, escaped, one a line
//
// Frames come from a headless replay, as the terminal front end would be handed them; the
// blink flips every five frames, as at the default pace. A turn is a frame whose pit moved
// up a row; a flight is a stretch of frames showing a pit (a lost ship starts another).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/frame_diff.h"
#include "frontends/terminal/frame_writer.h"
#include "frontends/terminal/terminal_caps.h"
#include "terminal/recorded_frames.h"

namespace {

using namespace tarnwick;

// The floor of pit 1's frames with ordinary xterm sequences, without and with REP, and
// the goals set beside it.
constexpr double FloorWithoutRep = 238, FloorWithRep = 76;
constexpr double GoalWithoutRep = 250, GoalWithRep = 100;
constexpr int TimedRounds = 20;

struct Terminal {
  std::string label;
  std::string term;
  bool rep;
};

// A flight: a stretch of consecutive pit frames.
struct Flight {
  std::size_t first = 0, end = 0;  // frames [first, end)
  int turns = 0;
};

std::vector<Flight> findFlights(const std::vector<console::Screen>& frames) {
  std::vector<Flight> flights;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!testing::showsPit(frames[i])) continue;
    if (flights.empty() || flights.back().end != i) flights.push_back(Flight{i, i, 0});
    flights.back().end = i + 1;
    if (i > 0 && testing::movedUpOneRow(frames[i - 1], frames[i])) ++flights.back().turns;
  }
  return flights;
}

bool blinkOn(std::size_t frame) { return (frame / 5) % 2 == 0; }

std::string escaped(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    char buffer[8];
    if (c == 0x1B) {
      out += "\\e";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Prints the bytes of frames first..last on `term`.
int showBytes(const std::vector<console::Screen>& frames, const std::string& term,
              std::size_t first, std::size_t last) {
  std::string whyNot;
  const std::optional<terminal::TerminfoEntry> entry = terminal::readTerminfo(term, whyNot);
  if (!entry) {
    std::fprintf(stderr, "frame_meter: %s\n", whyNot.c_str());
    return 1;
  }
  terminal::FrameWriter writer(terminal::expandCapabilities(*entry, terminal::utf8Glyphs()));
  console::FrameDiff diff;
  for (std::size_t i = 0; i < frames.size() && i <= last; ++i) {
    const std::string_view bytes = writer.frame(diff, diff.update(frames[i], blinkOn(i)));
    if (i >= first) {
      std::printf("frame %zu, %zu bytes%s: %s\n", i, bytes.size(),
                  writer.lastFrameScrolled() ? ", scrolled" : "", escaped(bytes).c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool show = argc >= 5 && std::string(argv[1]) == "--bytes";
  const int replayArgument = show ? 5 : 1;
  const std::string replay = argc > replayArgument ? argv[replayArgument]
                                                   : std::string(TARNWICK_SOURCE_DIR) +
                                                         "/tests/replays/completed_pit.replay";
  const std::vector<console::Screen> frames = testing::replayFrames(replay);
  if (show) return showBytes(frames, argv[2], std::stoul(argv[3]), std::stoul(argv[4]));
  const std::vector<Flight> flights = findFlights(frames);
  if (flights.empty()) {
    std::fprintf(stderr, "frame_meter: %s shows no pit\n", replay.c_str());
    return 1;
  }
  std::printf("%s: %zu frames, %zu flights\n\n", replay.c_str(), frames.size(), flights.size());

  const Terminal terminals[] = {
      {"xterm-256color", "xterm-256color", true},
      {"xterm-256color, no rep", "xterm-256color", false},
      {"tmux-256color", "tmux-256color", true},
      {"screen (8 colours)", "screen", true},
      {"linux (8 colours)", "linux", true},
  };
  std::printf("%-24s %6s %6s %7s %11s %11s %9s\n", "terminal", "flight", "turns", "frames",
              "bytes/turn", "bytes/frame", "us/turn");
  for (const Terminal& t : terminals) {
    std::string whyNot;
    std::optional<terminal::TerminfoEntry> entry = terminal::readTerminfo(t.term, whyNot);
    if (!entry) {
      std::printf("%-24s %s\n", t.label.c_str(), whyNot.c_str());
      continue;
    }
    if (!t.rep) entry->strings.erase("rep");
    const terminal::TerminalCaps caps =
        terminal::expandCapabilities(*entry, terminal::utf8Glyphs());

    // The bytes of each frame, from the first frame on, as the terminal would get them.
    std::vector<std::size_t> bytes(frames.size());
    {
      terminal::FrameWriter writer(caps);
      console::FrameDiff diff;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        bytes[i] = writer.frame(diff, diff.update(frames[i], blinkOn(i))).size();
      }
    }
    for (std::size_t p = 0; p < flights.size(); ++p) {
      const Flight& flight = flights[p];
      std::size_t total = 0;
      for (std::size_t i = flight.first; i < flight.end; ++i) total += bytes[i];
      // The time of the flight's frames alone, on a writer that has drawn the frame before.
      double best = 1e30;
      for (int round = 0; round < TimedRounds; ++round) {
        terminal::FrameWriter writer(caps);
        console::FrameDiff diff;
        if (flight.first > 0) {
          const std::size_t before = flight.first - 1;
          writer.frame(diff, diff.update(frames[before], blinkOn(before)));
        }
        const auto start = std::chrono::steady_clock::now();
        std::size_t sink = 0;
        for (std::size_t i = flight.first; i < flight.end; ++i)
          sink += writer.frame(diff, diff.update(frames[i], blinkOn(i))).size();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (sink != total) std::fprintf(stderr, "frame_meter: the bytes differ between runs\n");
        best = std::min(best, took.count());
      }
      const int turns = std::max(flight.turns, 1);
      std::printf("%-24s %6zu %6d %7zu %11.1f %11.1f %9.2f\n", t.label.c_str(), p + 1, flight.turns,
                  flight.end - flight.first, static_cast<double>(total) / turns,
                  static_cast<double>(total) / static_cast<double>(flight.end - flight.first),
                  best / turns * 1e6);
    }
    std::size_t all = 0;
    for (std::size_t b : bytes) all += b;
    std::printf("%-24s whole run: %zu bytes\n", t.label.c_str(), all);
  }
  std::printf(
      "\nFloor of pit 1 (ordinary xterm sequences): %.0f bytes/turn without rep, %.0f with;\n"
      "goals: at most %.0f without rep, %.0f with.\n",
      FloorWithoutRep, FloorWithRep, GoalWithoutRep, GoalWithRep);
  return 0;
}
