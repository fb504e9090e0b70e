// The frame writer against a model terminal: every frame of a recorded pit decodes to the
// virtual screen on every fixed terminfo entry, the pit's turn is one index, the cheapest
// cursor moves, attributes and runs; and the terminal's abilities as terminfo gives them.
#include "frontends/terminal/frame_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "console/colours.h"
#include "console/cp437.h"
#include "console/frame_diff.h"
#include "frontends/terminal/stand_ins.h"
#include "frontends/terminal/terminal_caps.h"
#include "terminal/model_screen.h"
#include "terminal/recorded_frames.h"
#include "terminal/terminfo_tables.h"
#include "terminal/vt_model.h"

namespace tarnwick::testing {
namespace {

using console::Screen;
using terminal::CursorPlace;
using terminal::FrameWriter;
using terminal::TerminalCaps;
using terminal::TerminfoEntry;

constexpr std::uint8_t Wall = 177, Cruiser = 2;

// The C locale for the stand-ins, while it lives.
class CLocale {
 public:
  CLocale() : before_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
  ~CLocale() { std::setlocale(LC_ALL, before_.c_str()); }

 private:
  std::string before_;
};

TerminalCaps capsFor(const TerminfoEntry& entry, bool utf8) {
  if (utf8) return terminal::expandCapabilities(entry, terminal::utf8Glyphs());
  const CLocale c;
  return terminal::expandCapabilities(entry, terminal::localeGlyphs(entry));
}

// A writer, the cell diff and the model terminal it writes to.
struct Terminal {
  TerminfoEntry entry;
  bool utf8;
  TerminalCaps caps;
  FrameWriter writer;
  console::FrameDiff diff;
  VtModel model;

  explicit Terminal(TerminfoEntry e, bool utf8Glyphs = true, int rows = 25, int columns = 80)
      : entry(std::move(e)),
        utf8(utf8Glyphs),
        caps(capsFor(entry, utf8)),
        writer(caps),
        model(settingsFor(entry, rows, columns)) {}

  // Writes the frame and returns its bytes.
  std::string show(const Screen& screen, bool blinkOn = true) {
    const auto changed = diff.update(screen, blinkOn);
    std::string bytes(writer.frame(diff, changed));
    model.feed(bytes);
    return bytes;
  }
  std::string mismatch(const Screen& screen, bool blinkOn = true) const {
    if (!model.problems().empty()) return model.problems().front();
    return firstMismatch(model, screen, blinkOn, utf8, entry, caps.colours);
  }
};

// ---------------------------------------------------------------------------------------
// Every frame of a recorded run.

// The frames of the recording tests/replays/NAME.replay, read once.
const std::vector<Screen>& recordedFrames(const std::string& name) {
  static std::map<std::string, std::vector<Screen>> frames;
  auto found = frames.find(name);
  if (found == frames.end()) {
    const std::string path =
        std::string(TARNWICK_SOURCE_DIR) + "/tests/replays/" + name + ".replay";
    found = frames.emplace(name, replayFrames(path)).first;
  }
  return found->second;
}

struct PitSetup {
  const char* name;
  const char* entry;
  bool rep;
  bool utf8;
  int rows = 25, columns = 80;  // the terminal's size: the game uses its top left 25 x 80
};

// Whether every row of the pit area shows wall: the pit has grown to the top of the screen.
bool wallsOnEveryRow(const Screen& screen) {
  for (int row = 1; row <= console::ScrollRows; ++row) {
    bool wall = false;
    for (int column = 1; column <= console::ScreenColumns && !wall; ++column)
      wall = screen.cell(row, column).code == Wall;
    if (!wall) return false;
  }
  return true;
}

class RecordedPit : public ::testing::TestWithParam<PitSetup> {};

// Writes every frame of `frames` on the setup's terminal and compares after each one;
// counts the pit's turns.
void writeEveryFrame(const PitSetup& setup, const std::vector<Screen>& frames, int& pitTurns) {
  TerminfoEntry entry = fixedEntry(setup.entry);
  if (!setup.rep) entry = withoutRep(entry);
  Terminal terminal(entry, setup.utf8, setup.rows, setup.columns);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The blink flips every few frames; halfway the terminal's picture is lost, as after a
    // resize.
    const bool blinkOn = (i / 4) % 2 == 0;
    const bool lost = i == frames.size() / 2;
    if (lost) {
      terminal.writer.invalidate();
      terminal.diff.invalidate();
    }
    const long scrollsBefore = terminal.model.scrolls();
    const std::string bytes = terminal.show(frames[i], blinkOn);
    ASSERT_EQ(terminal.mismatch(frames[i], blinkOn), "") << "frame " << i;
    EXPECT_EQ(terminal.model.scrolls() - scrollsBefore, terminal.writer.lastFrameScrolled() ? 1 : 0)
        << "frame " << i;
    if (i > 0 && !lost) {
      EXPECT_EQ(bytes.find(terminal.caps.scrollRegion), std::string::npos)
          << "frame " << i << ": the scroll region is set once";
    }
    if (i > 0 && showsPit(frames[i]) && movedUpOneRow(frames[i - 1], frames[i])) {
      ++pitTurns;
      // Once the pit fills the screen, a turn costs far less as a scroll.
      if (!lost && wallsOnEveryRow(frames[i - 1])) {
        EXPECT_TRUE(terminal.writer.lastFrameScrolled()) << "frame " << i << ": a turn unscrolled";
      }
    }
  }
}

TEST_P(RecordedPit, EveryFrameDecodesToTheVirtualScreen) {
  const std::vector<Screen>& frames = recordedFrames("completed_pit");
  ASSERT_GT(frames.size(), 300u);
  int pitTurns = 0;
  writeEveryFrame(GetParam(), frames, pitTurns);
  EXPECT_GT(pitTurns, 300) << "the recording's first pit alone has 366 turns";
}

TEST_P(RecordedPit, SoDoTheOtherRecordingsScreens) {
  // The hall of fame and its name entry, a lost ship, a bonus ship, the escape.
  for (const char* name : {"bonus_ship", "lost_ship_spare", "hall_of_fame", "escape"}) {
    const std::vector<Screen>& frames = recordedFrames(name);
    ASSERT_FALSE(frames.empty()) << name;
    int pitTurns = 0;
    writeEveryFrame(GetParam(), frames, pitTurns);
    if (HasFatalFailure()) FAIL() << name;
    EXPECT_GT(pitTurns, 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RecordedPit,
    ::testing::Values(PitSetup{"xterm_256color", "xterm-256color", true, true},
                      PitSetup{"xterm_256color_without_rep", "xterm-256color", false, true},
                      PitSetup{"tmux_256color", "tmux-256color", true, true},
                      PitSetup{"screen_8_colours", "screen", true, true},
                      PitSetup{"linux_8_colours", "linux", true, true},
                      PitSetup{"xterm_8_colours_with_rep", "xterm", true, true},
                      PitSetup{"xterm_256color_stand_ins", "xterm-256color", true, false},
                      PitSetup{"screen_stand_ins", "screen", true, false},
                      PitSetup{"linux_stand_ins", "linux", true, false},
                      PitSetup{"xterm_256color_larger", "xterm-256color", true, true, 30, 100},
                      PitSetup{"linux_larger", "linux", true, true, 40, 132}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer's bytes are part of what it promises (the byte counts measured on terminals),
// so a faster writer must write the very bytes the first one did. Every frame of the long
// run, of the recorded pit and of the weighed frames below, on every setup, as the
// fingerprint (FNV-1a, 64 bits) and the length of all of it, as the writer that always made
// the trial scroll and searched every move wrote them; the blink flips and the picture is
// lost halfway, as above. A change to the recordings' frames changes these too.
struct WrittenBytes {
  std::uint64_t fingerprint = 14695981039346656037u;
  std::size_t length = 0;
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      fingerprint = (fingerprint ^ static_cast<unsigned char>(c)) * 1099511628211u;
    }
    length += bytes.size();
  }
};

// Frames made to weigh the scroll against drawing in place where either may win: the
// region moved up a row, a few cells changed, a column made one glyph from top to bottom
// (rows alike, a scroll cheap), a row of noise (rows unlike), the status line; in a few
// glyphs and colours, some blinking, from a fixed seed.
std::vector<Screen> weighedFrames() {
  std::uint32_t seed = 2718281;
  const auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(n));
  };
  const std::uint8_t glyphs[] = {' ', Wall, Cruiser, 'a', 219};
  const auto put = [&](Screen& screen, int row, int column) {
    screen.setColor(next(8) == 0 ? 31 : next(16), next(5) == 0 ? next(8) : 0);
    screen.moveCursor(row, column);
    screen.printRaw(console::codeString(glyphs[next(5)]));
  };
  std::vector<Screen> frames;
  Screen screen;
  for (int i = 0; i < 700; ++i) {
    switch (next(6)) {
      case 0:
      case 1:
        for (int column = 1; column <= console::ScreenColumns; column += 1 + next(6))
          put(screen, 24, column);
        screen.moveCursor(24, 80);
        screen.lineEnd();
        break;
      case 2:
        for (int n = next(120); n >= 0; --n) put(screen, 1 + next(25), 1 + next(80));
        break;
      case 3: {
        const int column = 1 + next(80);
        screen.setColor(next(16), 0);
        for (int row = 1; row <= console::ScrollRows; ++row) {
          screen.moveCursor(row, column);
          screen.printRaw(console::codeString(Wall));
        }
        break;
      }
      case 4: {
        const int row = 1 + next(24);
        for (int column = 1; column <= console::ScreenColumns; ++column) put(screen, row, column);
        break;
      }
      default:
        screen.setColor(15, 0);
        screen.moveCursor(25, 1 + next(70));
        screen.printRaw(std::to_string(i));
    }
    frames.push_back(screen);
  }
  return frames;
}

WrittenBytes writtenBytes(const TerminfoEntry& entry, bool utf8) {
  const TerminalCaps caps = capsFor(entry, utf8);
  static const std::vector<Screen> weighed = weighedFrames();
  WrittenBytes written;
  for (const char* name : {"long_run", "completed_pit", "weighed"}) {
    FrameWriter writer(caps);
    console::FrameDiff diff;
    const std::vector<Screen>& frames =
        std::string_view(name) == "weighed" ? weighed : recordedFrames(name);
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (i == frames.size() / 2) {
        writer.invalidate();
        diff.invalidate();
      }
      const bool blinkOn = (i / 4) % 2 == 0;
      written.add(writer.frame(diff, diff.update(frames[i], blinkOn)));
    }
  }
  return written;
}

TEST(FrameWriter, WritesTheBytesItAlwaysWrote) {
  // Beside the setups above, two the fixed entries lack: a terminal that wraps at once
  // after the last column (cells it cannot write), and one without hpa, vpa and home.
  TerminfoEntry wrapsAtOnce = fixedEntry("xterm-256color");
  wrapsAtOnce.lateWrap = false;
  TerminfoEntry fewMoves = fixedEntry("screen");
  for (const char* name : {"hpa", "vpa", "home"}) fewMoves.strings.erase(name);
  struct Expected {
    const char* name;
    TerminfoEntry entry;
    bool utf8;
    std::uint64_t fingerprint;
    std::size_t length;
  };
  const Expected expected[] = {
      {"xterm_256color", fixedEntry("xterm-256color"), true, 0xb8e0e83e32163247u, 575069},
      {"xterm_256color_without_rep", withoutRep(fixedEntry("xterm-256color")), true,
       0xcef124efcaa10244u, 1139377},
      {"tmux_256color", fixedEntry("tmux-256color"), true, 0x82661e9cb6f51d05u, 1413095},
      {"screen_8_colours", fixedEntry("screen"), true, 0xefad2cbfb439d618u, 1492104},
      {"linux_8_colours", fixedEntry("linux"), true, 0x8f61b3f58f8c770du, 1218603},
      {"xterm_8_colours_with_rep", fixedEntry("xterm"), true, 0xc0c0dc6b17b8bed0u, 663851},
      {"xterm_256color_stand_ins", fixedEntry("xterm-256color"), false, 0x4ad31cabdbe1ab64u,
       729418},
      {"screen_stand_ins", fixedEntry("screen"), false, 0x7799213e45355079u, 1063808},
      {"linux_stand_ins", fixedEntry("linux"), false, 0x5c279478ce19e1ffu, 790398},
      {"wraps_at_once", wrapsAtOnce, true, 0x633eea23f49261e7u, 620976},
      {"few_moves", fewMoves, true, 0x773fc9f4bba306d2u, 1493630},
  };
  for (const Expected& e : expected) {
    const WrittenBytes written = writtenBytes(e.entry, e.utf8);
    EXPECT_EQ(written.length, e.length) << e.name;
    EXPECT_EQ(written.fingerprint, e.fingerprint)
        << e.name << std::hex << " now " << written.fingerprint;
  }
}

// ---------------------------------------------------------------------------------------
// The pieces of a frame.

// Rows 1..24 of a pit: walls around a channel that swings by up to 10 columns from
// `left` and narrows to `right` columns of wall; the status line.
Screen pitScreen(int left, int right) {
  Screen screen;
  for (int row = 1; row <= console::ScrollRows; ++row) {
    screen.setColor(console::colour::Magenta, console::colour::Black);
    screen.moveCursor(row, 1);
    screen.printRaw(console::codeString(Wall, static_cast<std::size_t>(left + row * 7 % 11)));
    screen.moveCursor(row, 80 - right + 1);
    screen.printRaw(console::codeString(Wall, static_cast<std::size_t>(right)));
  }
  screen.setColor(console::colour::BrightWhite, console::colour::Black);
  screen.moveCursor(25, 20);
  screen.printRaw("level 1");
  return screen;
}

// `before` with its pit moved up a row by a line end on row 24, as a turn does it: a new
// wall row comes to rest on row 23, row 24 is blank, and the depth changes.
Screen nextTurn(Screen screen) {
  screen.setColor(console::colour::Magenta, console::colour::Black);
  screen.moveCursor(24, 1);
  screen.printRaw(console::codeString(Wall, 25));
  screen.moveCursor(24, 60);
  screen.printRaw(console::codeString(Wall, 21));
  screen.lineEnd();
  screen.setColor(console::colour::BrightWhite, console::colour::Black);
  screen.moveCursor(25, 26);
  screen.printRaw("2");
  return screen;
}

TEST(FrameWriter, APitTurnIsOneIndexAtTheRegionsBottomAndTheNewRows) {
  for (const char* name : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    Terminal terminal(fixedEntry(name));
    const Screen before = pitScreen(20, 18);
    terminal.show(before);
    const long glyphsBefore = terminal.model.glyphsPut();
    const Screen after = nextTurn(before);
    const std::string bytes = terminal.show(after);
    EXPECT_EQ(terminal.mismatch(after), "") << name;
    EXPECT_TRUE(terminal.writer.lastFrameScrolled()) << name;
    EXPECT_EQ(terminal.model.scrolls(), 1) << name;
    // The new wall row and the digit; a terminal that erases in its own colours also gets
    // the blank row 24 written in black.
    const long rows = terminal.entry.backColourErase ? 1 : 2;
    EXPECT_LE(terminal.model.glyphsPut() - glyphsBefore, rows * console::ScreenColumns + 1) << name;
    EXPECT_EQ(bytes.find(terminal.caps.scrollRegion), std::string::npos) << name;
  }
}

TEST(FrameWriter, NothingChangedWritesNothing) {
  Terminal terminal(fixedEntry("xterm-256color"));
  const Screen screen = pitScreen(10, 10);
  EXPECT_FALSE(terminal.show(screen).empty());
  EXPECT_EQ(terminal.show(screen), "");
}

TEST(FrameWriter, RunsOfOneGlyphUseRepWhereTheTerminalHasIt) {
  Screen screen;
  screen.setColor(console::colour::Magenta, console::colour::Black);
  screen.moveCursor(5, 11);
  screen.printRaw(console::codeString(Wall, 30));
  const std::string wall = console::cp437ToUtf8(Wall);
  struct Case {
    const char* entry;
    std::string run;
  };
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += wall;
  for (const Case& c : {Case{"xterm-256color", wall + "\033[29b"}, Case{"tmux-256color", thirty}}) {
    Terminal terminal(fixedEntry(c.entry));
    terminal.show(Screen{});
    const std::string bytes = terminal.show(screen);
    EXPECT_NE(bytes.find(c.run), std::string::npos) << c.entry;
    EXPECT_EQ(terminal.mismatch(screen), "") << c.entry;
  }
}

TEST(FrameWriter, OneSgrPerColourChangeWithTheBackgroundKept) {
  // After the first frame (blank, black): letters in four colours along one row.
  Screen screen;
  const std::pair<int, char> letters[] = {{14, 'a'}, {9, 'b'}, {1, 'c'}, {1, 'd'}};
  screen.moveCursor(3, 5);
  for (const auto& [colour, letter] : letters) {
    screen.setColor(colour, console::colour::Black);
    screen.printRaw(std::string(1, letter));
  }
  struct Case {
    const char* entry;
    std::string bytes;
  };
  const Case cases[] = {
      // Bright colours of their own.
      {"xterm-256color", "\033[3;5H\033[93ma\033[94mb\033[34mcd"},
      // Bright by bold, which only the reset ends; the colours are set again after it.
      {"screen", "\033[3;5H\033[33;1ma\033[34mb\033[m\017\033[40;34mcd"},
  };
  for (const Case& c : cases) {
    Terminal terminal(fixedEntry(c.entry));
    terminal.show(Screen{});
    EXPECT_EQ(terminal.show(screen), c.bytes) << c.entry;
    EXPECT_EQ(terminal.mismatch(screen), "") << c.entry;
  }
}

TEST(FrameWriter, BlinkingCellsFollowThePhase) {
  Screen screen;
  screen.setColor(console::colour::White + console::colour::Blink, console::colour::Black);
  screen.moveCursor(10, 40);
  screen.printRaw(console::codeString(Cruiser));
  Terminal terminal(fixedEntry("xterm-256color"));
  terminal.show(screen, true);
  EXPECT_EQ(terminal.model.cell(10, 40).text, console::cp437ToUtf8(Cruiser));
  for (const bool on : {false, true, false}) {
    const long before = terminal.model.glyphsPut();
    terminal.show(screen, on);
    EXPECT_EQ(terminal.mismatch(screen, on), "") << on;
    EXPECT_EQ(terminal.model.glyphsPut() - before, 1) << "only the blinking cell, " << on;
  }
}

TEST(FrameWriter, AfterInvalidateTheWholeScreenIsDrawnOverWhateverItShowed) {
  for (const char* name : {"xterm-256color", "tmux-256color"}) {
    Terminal terminal(fixedEntry(name));
    const Screen screen = pitScreen(12, 9);
    terminal.show(screen);
    // Something else scribbled on the terminal meanwhile (a shell after a suspend).
    terminal.model.feed("\033[0;1;44;31m\033[1;30rjunk\033[20;1Hmore junk\r\n\n\n\n\n\n");
    terminal.writer.invalidate();
    terminal.diff.invalidate();
    const std::string bytes = terminal.show(screen);
    EXPECT_EQ(bytes.rfind(terminal.caps.scrollRegion, 0), 0u) << name;
    EXPECT_EQ(terminal.mismatch(screen), "") << name;
  }
}

TEST(FrameWriter, AfterTheLastColumnTheCursorIsMovedByAbsoluteColumns) {
  // After a glyph in column 80 the cursor stays there with the wrap pending, or stands in
  // column 81 of a wider terminal: the writer must not count from column 80.
  Screen screen;
  for (const auto& [row, column, letter] : {std::tuple{5, 80, 'A'}, std::tuple{6, 78, 'B'},
                                            std::tuple{7, 80, 'C'}, std::tuple{8, 80, 'D'}}) {
    screen.moveCursor(row, column);
    screen.printRaw(std::string(1, letter));
  }
  for (const int columns : {80, 100}) {
    Terminal terminal(fixedEntry("xterm-256color"), true, 25, columns);
    terminal.show(Screen{});
    terminal.show(screen);
    EXPECT_EQ(terminal.mismatch(screen), "") << columns << " columns";
  }
}

TEST(FrameWriter, StandInsUseTheTerminalsAlternateCharacters) {
  Screen screen;
  screen.setColor(console::colour::Magenta, console::colour::Black);
  screen.printRaw(console::codeString(Wall, 3) + "A");
  struct Case {
    const char* entry;
    std::string bytes;
  };
  const Case cases[] = {
      // G0 switched to the alternate set and back; never REP in the alternate set.
      {"xterm-256color", "\033[35m\033(0aaa\033(BA"},
      // G1 holds the alternate set (enacs on the first frame); SO and SI switch. screen
      // erases in its own colours, so the first frame wrote every cell and the cursor went.
      {"screen", "\033[H\033[35m\016aaa\017A"},
  };
  for (const Case& c : cases) {
    Terminal terminal(fixedEntry(c.entry), false);
    terminal.show(Screen{});
    EXPECT_EQ(terminal.show(screen), c.bytes) << c.entry;
    EXPECT_EQ(terminal.mismatch(screen), "") << c.entry;
  }
}

// ---------------------------------------------------------------------------------------
// The cheapest move.

TEST(CheapestMove, TakesTheShortestWayTheTerminalOffers) {
  struct Case {
    const char* name;
    const char* entry;
    CursorPlace from;
    int row, column;
    std::optional<std::string> between;
    std::string move;
  };
  TerminfoEntry noColumnOrRow = fixedEntry("xterm-256color");
  noColumnOrRow.strings.erase("hpa");
  noColumnOrRow.strings.erase("vpa");
  const std::string wall = console::cp437ToUtf8(Wall);
  const Case cases[] = {
      {"cursor unknown: the full address", "xterm-256color", {}, 5, 10, {}, "\033[5;10H"},
      {"already there", "xterm-256color", {5, 10}, 5, 10, {}, ""},
      {"one right: cuf1", "xterm-256color", {5, 10}, 5, 11, {}, "\033[C"},
      {"one left: backspace", "xterm-256color", {5, 10}, 5, 9, {}, "\b"},
      {"three left: three backspaces", "xterm-256color", {5, 10}, 5, 7, {}, "\b\b\b"},
      {"four left: cub with a count", "xterm-256color", {5, 40}, 5, 36, {}, "\033[4D"},
      {"to column 1: CR", "xterm-256color", {5, 10}, 5, 1, {}, "\r"},
      {"far right: hpa", "xterm-256color", {5, 10}, 5, 40, {}, "\033[40G"},
      {"far right without hpa: cuf", "no hpa or vpa", {5, 10}, 5, 40, {}, "\033[30C"},
      {"column 3 from 40: hpa before CR and cuf", "xterm-256color", {5, 40}, 5, 3, {}, "\033[3G"},
      {"one down: line feed", "xterm-256color", {5, 10}, 6, 10, {}, "\n"},
      {"three down: line feeds", "xterm-256color", {5, 10}, 8, 10, {}, "\n\n\n"},
      {"one up: cuu1", "xterm-256color", {5, 10}, 4, 10, {}, "\033[A"},
      {"one up where cuu1 is reverse index", "tmux-256color", {5, 10}, 4, 10, {}, "\033M"},
      {"next row's start: LF and CR", "xterm-256color", {5, 10}, 6, 1, {}, "\n\r"},
      {"into the status line: vpa, never down across the region's edge",
       "xterm-256color",
       {24, 5},
       25,
       5,
       {},
       "\033[25d"},
      {"into the status line without vpa: the full address",
       "no hpa or vpa",
       {24, 5},
       25,
       5,
       {},
       "\033[25;5H"},
      {"out of the status line: up into the region",
       "xterm-256color",
       {25, 5},
       24,
       5,
       {},
       "\033[A"},
      {"column unknown after the last one: CR", "xterm-256color", {5, 0}, 5, 1, {}, "\r"},
      {"column unknown: hpa", "xterm-256color", {5, 0}, 5, 20, {}, "\033[20G"},
      {"column unknown, next row: LF and CR", "xterm-256color", {5, 0}, 6, 1, {}, "\n\r"},
      {"column unknown without hpa: CR and cuf", "no hpa or vpa", {5, 0}, 5, 20, {}, "\r\033[19C"},
      {"over two letters: write them", "xterm-256color", {5, 10}, 5, 12, "ab", "ab"},
      {"over two wall glyphs: cuf is shorter",
       "xterm-256color",
       {5, 10},
       5,
       12,
       wall + wall,
       "\033[2C"},
      {"to the top left: home", "xterm-256color", {10, 40}, 1, 1, {}, "\033[H"},
      {"to row 2's start: home and LF", "xterm-256color", {10, 40}, 2, 1, {}, "\033[H\n"},
  };
  for (const Case& c : cases) {
    const TerminfoEntry& entry =
        std::string(c.entry) == "no hpa or vpa" ? noColumnOrRow : fixedEntry(c.entry);
    const TerminalCaps caps = terminal::expandCapabilities(entry, terminal::utf8Glyphs());
    const std::optional<std::string_view> between =
        c.between ? std::optional<std::string_view>(*c.between) : std::nullopt;
    EXPECT_EQ(terminal::cheapestMove(caps, c.from, c.row, c.column, between), c.move) << c.name;
  }
}

TEST(CheapestMove, EveryMoveLandsWhereItShould) {
  // From every place of a few rows and columns to every other, on the model terminal with
  // the pit's scroll region set.
  for (const char* name : {"xterm-256color", "tmux-256color", "linux"}) {
    const TerminfoEntry& entry = fixedEntry(name);
    const TerminalCaps caps = terminal::expandCapabilities(entry, terminal::utf8Glyphs());
    const int rows[] = {1, 2, 12, 23, 24, 25};
    const int columns[] = {1, 2, 5, 40, 79, 80};
    for (int fromRow : rows) {
      for (int fromColumn : columns) {
        for (int row : rows) {
          for (int column : columns) {
            VtModel model(settingsFor(entry));
            model.feed(caps.scrollRegion);
            model.feed(caps.address[console::cellIndex(fromRow, fromColumn)]);
            model.feed(terminal::cheapestMove(caps, {fromRow, fromColumn}, row, column));
            EXPECT_EQ(model.cursorRow(), row) << name << " from " << fromRow << "," << fromColumn;
            EXPECT_EQ(model.cursorColumn(), column)
                << name << " from " << fromRow << "," << fromColumn;
            EXPECT_EQ(model.scrolls(), 0) << name;
          }
        }
      }
    }
  }
}

TEST(CheapestMove, TheTablesGiveTheRulesAnswerEverywhere) {
  // From every row (0: unknown) and a spread of columns (0: unknown) to every place, and
  // with cells to write over (one byte each, or a wall's three) wherever the writer offers
  // them; on the fixed entries and on one without hpa, vpa and home, one without cup.
  TerminfoEntry fewMoves = fixedEntry("screen");
  for (const char* name : {"hpa", "vpa", "home"}) fewMoves.strings.erase(name);
  TerminfoEntry noAddress = fixedEntry("xterm-256color");
  noAddress.strings.erase("cup");
  std::vector<std::pair<std::string, TerminfoEntry>> entries = {{"few moves", fewMoves},
                                                                {"no cup", noAddress}};
  for (const NamedEntry& fixed : fixedEntries()) entries.emplace_back(fixed.name, fixed.entry);
  const std::string wall = console::cp437ToUtf8(Wall);
  for (const auto& [name, entry] : entries) {
    const TerminalCaps caps = terminal::expandCapabilities(entry, terminal::utf8Glyphs());
    const terminal::MoveTable table(caps);
    int wrong = 0;
    for (int fromRow = 0; fromRow <= console::ScreenRows; ++fromRow) {
      for (const int fromColumn : {0, 1, 2, 3, 5, 9, 40, 76, 77, 79, 80}) {
        const CursorPlace from{fromRow, fromColumn};
        for (int row = 1; row <= console::ScreenRows; ++row) {
          for (int column = 1; column <= console::ScreenColumns; ++column) {
            std::vector<std::optional<std::string>> betweens = {std::nullopt};
            const int over = column - fromColumn;
            if (fromColumn != 0 && over >= 1 && over <= 4) {
              betweens.emplace_back(std::string(static_cast<std::size_t>(over), 'x'));
              std::string walls;
              for (int i = 0; i < over; ++i) walls += wall;
              betweens.emplace_back(walls);
            }
            for (const auto& between : betweens) {
              const std::optional<std::string_view> view =
                  between ? std::optional<std::string_view>(*between) : std::nullopt;
              std::string looked;
              table.append(looked, from, row, column, view);
              if (looked != terminal::cheapestMove(caps, from, row, column, view) && ++wrong <= 5) {
                ADD_FAILURE() << name << " from " << fromRow << "," << fromColumn << " to " << row
                              << "," << column << (between ? " over " + *between : "");
              }
            }
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
}

// ---------------------------------------------------------------------------------------
// The terminal's abilities.

TEST(TerminalCaps, TheFixedEntriesAreTheTerminfoDatabases) {
  for (const NamedEntry& fixed : fixedEntries()) {
    std::string whyNot;
    const std::optional<TerminfoEntry> read = terminal::readTerminfo(fixed.name, whyNot);
    if (!read) GTEST_SKIP() << fixed.name << ": " << whyNot;
    EXPECT_EQ(read->strings, fixed.entry.strings) << fixed.name;
    EXPECT_EQ(read->backColourErase, fixed.entry.backColourErase) << fixed.name;
    EXPECT_EQ(read->autoMargins, fixed.entry.autoMargins) << fixed.name;
    EXPECT_EQ(read->lateWrap, fixed.entry.lateWrap) << fixed.name;
    EXPECT_EQ(read->colours, fixed.entry.colours) << fixed.name;
  }
}

// Taking the terminal and giving it back: the leave sequence resets the region for the rows
// the terminal has and leaves the cursor at the bottom row's start; what an entry lacks for
// drawing is named.
TEST(TerminalCaps, EnterLeaveAndWhatAnEntryLacks) {
  const TerminfoEntry& xterm = fixedEntry("xterm-256color");
  EXPECT_EQ(terminal::enterSequence(xterm), "\033[?1049h\033[22;0;0t\033[?25l\033[?1h\033=");
  EXPECT_EQ(terminal::leaveSequence(xterm, 30),
            "\033(B\033[m\033[1;30r\033[30;1H\033[?1l\033>\033[?12l\033[?25h\033[?1049l"
            "\033[23;0;0t");
  for (const NamedEntry& fixed : fixedEntries())
    EXPECT_EQ(terminal::drawingShortfall(fixed.entry), "") << fixed.name;
  TerminfoEntry bare = xterm;
  for (const char* name : {"cup", "clear", "csr", "il", "il1"}) bare.strings.erase(name);
  EXPECT_EQ(terminal::drawingShortfall(bare),
            "move the cursor, clear the screen or scroll part of the screen");
  bare = xterm;
  bare.strings.erase("csr");
  EXPECT_EQ(terminal::drawingShortfall(bare), "") << "inserting and deleting lines will do";
  bare.strings.erase("il");
  bare.strings.erase("il1");
  EXPECT_EQ(terminal::drawingShortfall(bare), "scroll part of the screen");
}

TEST(TerminalCaps, AnUnknownTerminalSaysSo) {
  std::string whyNot;
  EXPECT_FALSE(terminal::readTerminfo("no-such-terminal-here", whyNot));
  EXPECT_NE(whyNot.find("no-such-terminal-here"), std::string::npos) << whyNot;
}

TEST(TerminalCaps, ExpandedForEveryPlaceCountAndColour) {
  const TerminalCaps xterm =
      terminal::expandCapabilities(fixedEntry("xterm-256color"), terminal::utf8Glyphs());
  EXPECT_EQ(xterm.address[console::cellIndex(1, 1)], "\033[1;1H");
  EXPECT_EQ(xterm.address[console::cellIndex(25, 80)], "\033[25;80H");
  EXPECT_EQ(xterm.column[80], "\033[80G");
  EXPECT_EQ(xterm.row[25], "\033[25d");
  EXPECT_EQ(xterm.right[79], "\033[79C");
  EXPECT_EQ(xterm.up[24], "\033[24A");
  EXPECT_EQ(xterm.scrollRegion, "\033[1;24r");
  EXPECT_EQ(xterm.colours, 16);
  EXPECT_EQ(xterm.foreground[console::colour::Blue], "\033[34m");
  EXPECT_EQ(xterm.foreground[console::colour::Yellow], "\033[93m");
  EXPECT_EQ(xterm.background[console::colour::Brown], "\033[43m");
  EXPECT_EQ(xterm.repeatTo[2], "\033[1b");
  EXPECT_EQ(xterm.repeatTo[80], "\033[79b");

  const TerminalCaps screen =
      terminal::expandCapabilities(fixedEntry("screen"), terminal::utf8Glyphs());
  EXPECT_EQ(screen.colours, 8);
  EXPECT_EQ(screen.foreground[console::colour::Red], "\033[31m");
  EXPECT_EQ(screen.foreground[console::colour::LightRed], "") << "bright by bold";
  EXPECT_FALSE(screen.canRepeat());

  // Delays are dropped; a rep that does not start with its glyph cannot repeat UTF-8.
  TerminfoEntry odd = fixedEntry("xterm-256color");
  odd.strings["cup"] = "\033[%i%p1%d;%p2%dH$<5>";
  odd.strings["bold"] = "\033[1m$<2/>";
  odd.strings["rep"] = "\033[%p2%db%p1%c";
  const TerminalCaps padded = terminal::expandCapabilities(odd, terminal::utf8Glyphs());
  EXPECT_EQ(padded.address[console::cellIndex(3, 4)], "\033[3;4H");
  EXPECT_EQ(padded.bold, "\033[1m");
  EXPECT_FALSE(padded.canRepeat());

  TerminfoEntry colourless = fixedEntry("xterm-256color");
  colourless.strings.erase("setab");
  EXPECT_EQ(terminal::expandCapabilities(colourless, terminal::utf8Glyphs()).colours, 0);
}

TEST(TerminalCaps, GlyphTables) {
  const terminal::GlyphTable utf8 = terminal::utf8Glyphs();
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    EXPECT_EQ(utf8[code].bytes, console::cp437ToUtf8(c)) << code;
    EXPECT_FALSE(utf8[code].alternate) << code;
    EXPECT_EQ(utf8[code].blank, blankCode(c)) << code;
  }
  const CLocale c;
  const terminal::GlyphTable xterm = terminal::localeGlyphs(fixedEntry("xterm-256color"));
  struct Case {
    std::uint8_t code;
    terminal::GlyphBytes glyph;
  };
  const Case cases[] = {
      {'A', {"A", false, false}},  {' ', {" ", false, true}},
      {Wall, {"a", true, false}},  {157, {"Y", false, false}},  // the ship
      {1, {"o", false, false}},    {2, {"@", false, false}},    // scout, cruiser
      {0xC4, {"q", true, false}},  {255, {" ", false, true}},
      {0xDB, {"#", false, false}},  // xterm's acsc has no block: the ASCII look-alike
  };
  for (const Case& k : cases) EXPECT_EQ(xterm[k.code], k.glyph) << int{k.code};
  // An entry without alternate characters gets ASCII look-alikes.
  TerminfoEntry plain = fixedEntry("xterm-256color");
  plain.strings.erase("smacs");
  EXPECT_EQ(terminal::localeGlyphs(plain)[Wall], (terminal::GlyphBytes{"#", false, false}));
}

}  // namespace
}  // namespace tarnwick::testing
