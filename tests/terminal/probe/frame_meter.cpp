// A benchmark, not a test: the bytes the frame writer sends for every frame of a recorded
// run, per turn of each flight, on a few terminals (their terminfo entries), and the time the
// cell diff and the writer take per turn, beside the floor of those frames.
//
//   frame_meter [REPLAY]     (default: tests/replays/long_run.replay, pits 1 to 8)
//   frame_meter --bytes TERM FIRST LAST [REPLAY]
//                            the bytes of frames FIRST..LAST on TERM, escaped, one a line
//
// Frames come from a headless replay, as the terminal front end would be handed them; the
// blink flips every five frames, as at the default pace. A turn is a frame whose pit moved
// up a row; a flight is a stretch of frames showing a pit (a lost ship starts another).
//
// The floor is computed from the frames, for each terminal with 16 colours: each frame drawn
// the plain way, with or without the pit's scroll (whichever is shorter): the changed cells in
// screen order, each run of them its glyphs (or a glyph and rep where the terminal has it and
// that is shorter), each jump to the next run the terminal's cheapest move or the bytes of the
// cells in between, whichever is shorter, a colour change only where the colours change, as
// one joined SGR, and a scroll its index alone. Computed so from the frames, it rises where
// the frames ask more (a narrow channel brings more wall a row); the writer's own placing of
// the cursor ahead of the index may take it a little below this floor.
#include <algorithm>
#include <array>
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

// The writer's bytes a turn, at most this many times the floor in every flight.
constexpr double Goal = 1.05;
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

// The floor's terminal: what it shows, where its cursor stands, its colours.
class FloorModel {
 public:
  explicit FloorModel(const terminal::TerminalCaps& caps) : caps_(caps) {
    for (int code = 0; code < 256; ++code) {
      int same = 0;
      while (!(caps_.glyphs[same] == caps_.glyphs[code])) ++same;
      class_[code] = static_cast<std::uint8_t>(same);
    }
    state_.picture.fill(console::ShownCell{' ', console::colour::White, console::colour::Black});
  }

  // The floor's bytes for the frame `diff` holds; the model then shows it.
  std::size_t frame(const console::FrameDiff& diff) {
    State plain = state_;
    const std::size_t direct = draw(plain, diff);
    State scrolled = state_;
    const std::size_t scrolling = scroll(scrolled, diff);
    if (scrolling < direct) {
      const std::size_t total = scrolling + draw(scrolled, diff);
      if (total < direct) {
        state_ = scrolled;
        return total;
      }
    }
    state_ = plain;
    return direct;
  }

 private:
  struct State {
    std::array<console::ShownCell, console::CellCount> picture;
    terminal::CursorPlace cursor;
    int foreground = -1, background = -1;
  };

  std::uint32_t look(const console::ShownCell& cell) const {
    const bool blank = caps_.glyphs[cell.code].blank;
    return static_cast<std::uint32_t>(class_[cell.code]) << 16 |
           static_cast<std::uint32_t>(blank ? 0 : cell.foreground + 1) << 8 | cell.background;
  }

  // A joined SGR for the colours that change.
  std::size_t colours(State& state, const console::ShownCell& cell) const {
    std::size_t bytes = 0;
    int pieces = 0;
    if (state.background != cell.background) {
      bytes += caps_.background[cell.background & 7].size();
      state.background = cell.background;
      ++pieces;
    }
    if (!caps_.glyphs[cell.code].blank && state.foreground != cell.foreground) {
      bytes += caps_.foreground[cell.foreground & 15].size();
      state.foreground = cell.foreground;
      ++pieces;
    }
    return pieces == 2 ? bytes - 2 : bytes;
  }

  std::size_t move(const State& state, int row, int column) const {
    const terminal::CursorPlace from = state.cursor;
    if (from.row == row && from.column == column) return 0;
    std::size_t best = terminal::cheapestMove(caps_, from, row, column).size();
    if (from.row == row && from.column != 0 && column > from.column) {
      std::size_t over = 0;
      for (int c = from.column; c < column; ++c)
        over += caps_.glyphs[state.picture[console::cellIndex(row, c)].code].bytes.size();
      best = std::min(best, over);
    }
    return best;
  }

  std::size_t draw(State& state, const console::FrameDiff& diff) const {
    std::size_t bytes = 0;
    for (int row = 1; row <= console::ScreenRows; ++row) {
      for (int column = 1; column <= console::ScreenColumns;) {
        const std::size_t at = console::cellIndex(row, column);
        const console::ShownCell& cell = diff.drawn(at);
        if (look(state.picture[at]) == look(cell)) {
          ++column;
          continue;
        }
        int length = 1;
        while (column + length <= console::ScreenColumns &&
               look(diff.drawn(at + length)) == look(cell) &&
               look(state.picture[at + length]) != look(cell)) {
          ++length;
        }
        bytes += move(state, row, column) + colours(state, cell);
        const std::string& glyph = caps_.glyphs[cell.code].bytes;
        std::size_t run = glyph.size() * static_cast<std::size_t>(length);
        if (length >= 2 && caps_.canRepeat() && !caps_.glyphs[cell.code].alternate)
          run = std::min(run, glyph.size() + caps_.repeatTo[length].size());
        bytes += run;
        for (int i = 0; i < length; ++i) state.picture[at + i] = diff.drawn(at + i);
        column += length;
        state.cursor = {row, column <= console::ScreenColumns ? column : 0};
      }
    }
    return bytes;
  }

  // The pit's scroll: to the region's bottom, its background where erasing takes it, one
  // index; the bytes of the scroll alone.
  std::size_t scroll(State& state, const console::FrameDiff& diff) const {
    if (caps_.index.empty() || caps_.scrollRegion.empty()) return std::string::npos;
    const int column = state.cursor.row != 0 && state.cursor.column != 0 ? state.cursor.column : 1;
    // The move to the region's bottom is not counted: a writer may end its last frame there.
    std::size_t bytes = caps_.index.size();
    const console::ShownCell bottom = diff.drawn(console::cellIndex(console::ScrollRows, 1));
    if (caps_.backColourErase && state.background != bottom.background)
      bytes += colours(state, console::ShownCell{' ', bottom.foreground, bottom.background});
    state.cursor = {console::ScrollRows, column};
    std::copy(state.picture.begin() + console::cellIndex(2, 1),
              state.picture.begin() + console::cellIndex(console::ScrollRows + 1, 1),
              state.picture.begin());
    const auto erased = static_cast<std::uint8_t>(
        caps_.backColourErase && state.background >= 0 ? state.background : 0xFF);
    std::fill(state.picture.begin() + console::cellIndex(console::ScrollRows, 1),
              state.picture.begin() + console::cellIndex(console::ScrollRows + 1, 1),
              console::ShownCell{' ', console::colour::White, erased});
    return bytes;
  }

  const terminal::TerminalCaps& caps_;
  std::array<std::uint8_t, 256> class_{};
  State state_;
};

}  // namespace

int main(int argc, char** argv) {
  const bool show = argc >= 5 && std::string(argv[1]) == "--bytes";
  const int replayArgument = show ? 5 : 1;
  const std::string replay =
      argc > replayArgument ? argv[replayArgument]
                            : std::string(TARNWICK_SOURCE_DIR) + "/tests/replays/long_run.replay";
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
  std::printf("%-24s %6s %6s %7s %11s %11s %9s %11s %6s\n", "terminal", "flight", "turns", "frames",
              "bytes/turn", "bytes/frame", "us/turn", "floor/turn", "ratio");
  bool withinGoal = true;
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
    // And the floor's, where the terminal has 16 colours.
    std::vector<std::size_t> bytes(frames.size()), floor(frames.size());
    const bool floored = caps.colours >= 16;
    {
      terminal::FrameWriter writer(caps);
      FloorModel model(caps);
      console::FrameDiff diff;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        bytes[i] = writer.frame(diff, diff.update(frames[i], blinkOn(i))).size();
        if (floored) floor[i] = model.frame(diff);
      }
    }
    for (std::size_t p = 0; p < flights.size(); ++p) {
      const Flight& flight = flights[p];
      std::size_t total = 0, floorTotal = 0;
      for (std::size_t i = flight.first; i < flight.end; ++i) {
        total += bytes[i];
        floorTotal += floor[i];
      }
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
      std::printf("%-24s %6zu %6d %7zu %11.1f %11.1f %9.2f", t.label.c_str(), p + 1, flight.turns,
                  flight.end - flight.first, static_cast<double>(total) / turns,
                  static_cast<double>(total) / static_cast<double>(flight.end - flight.first),
                  best / turns * 1e6);
      if (floored && floorTotal > 0) {
        const double ratio = static_cast<double>(total) / static_cast<double>(floorTotal);
        if (ratio > Goal) withinGoal = false;
        std::printf(" %11.1f %6.3f%s", static_cast<double>(floorTotal) / turns, ratio,
                    ratio > Goal ? " over" : "");
      }
      std::printf("\n");
    }
    std::size_t all = 0;
    for (std::size_t b : bytes) all += b;
    std::printf("%-24s whole run: %zu bytes\n", t.label.c_str(), all);
  }
  std::printf("\nGoal: at most %.2f times the floor in every flight: %s.\n", Goal,
              withinGoal ? "met" : "not met");
  return 0;
}
