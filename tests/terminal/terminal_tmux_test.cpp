// What a real terminal (tmux at 80 x 25) shows for the screen of every code and colour,
// cell by cell against the virtual screen, with 256, 8 and no UTF-8; and the keys tmux sends
// for the function, editing and modified keys, as the game reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "support/tmux_session.h"
#include "terminal/probe/code_chart.h"

namespace tarnwick::testing {
namespace {

const std::string Probe = TARNWICK_PROBE;

// The terminal's colour number (setaf's order) of PC colour `pc` (0 black, 1 blue, 2 green,
// 3 cyan, 4 red, ...).
int terminalColour(int pc) {
  static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return order[pc & 7] + (pc & 8);
}

// The probe's chart of every code and colour in tmux, under `term` and `locale`.
std::unique_ptr<TmuxSession> showChart(const std::string& term, const std::string& locale) {
  auto tmux =
      std::make_unique<TmuxSession>(Probe, std::vector<std::string>{"codes"},
                                    std::vector<std::string>{"TERM=" + term, "LC_ALL=" + locale});
  if (!tmux->started() || !tmux->waitForText("steady")) return nullptr;
  return tmux;
}

void compareWithChart(const std::string& term, bool brightByBold) {
  const auto tmux = showChart(term, "C.UTF-8");
  ASSERT_TRUE(tmux) << term;
  const auto rows = tmux->captureColours();
  ASSERT_GE(rows.size(), 25u) << term;
  const console::Screen chart = codeChart();
  for (int row = 1; row <= 25; ++row) {
    ASSERT_GE(rows[row - 1].size(), 80u) << term << " row " << row;
    for (int column = 1; column <= 80; ++column) {
      const console::Cell& want = chart.cell(row, column);
      const ColouredCell& shown = rows[row - 1][column - 1];
      const std::string where = term + " at (" + std::to_string(row) + ", " +
                                std::to_string(column) + ") code " + std::to_string(want.code);
      const std::string glyph = console::cp437ToUtf8(want.code);
      if (want.foreground >= 16) {
        EXPECT_TRUE(shown.text == glyph || shown.text == " ") << where << " (blinking)";
      } else {
        EXPECT_EQ(shown.text, glyph) << where;
      }
      // With 64 pairs (8 colours) the last combination, grey on grey, is shown on black.
      const bool lostPair = brightByBold && (want.foreground & 7) == 7 && want.background == 7;
      if (!lostPair) {
        EXPECT_EQ(shown.background, terminalColour(want.background)) << where;
      }
      if (glyph == " " || glyph == "\xC2\xA0" || shown.text == " ") continue;
      const int fg = want.foreground & 15;
      if (brightByBold) {
        EXPECT_EQ(shown.foreground, terminalColour(fg & 7)) << where;
        EXPECT_EQ(shown.bold, fg >= 8) << where;
      } else {
        EXPECT_EQ(shown.foreground, terminalColour(fg)) << where;
        EXPECT_FALSE(shown.bold) << where;
      }
    }
  }
}

TEST(TerminalPicture, EveryCodeAndColourWith256Colours) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  compareWithChart("tmux-256color", false);
}

TEST(TerminalPicture, EveryCodeAndColourWith8ColoursUsesBoldForTheBrightHalf) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  compareWithChart("screen", true);
}

TEST(TerminalPicture, ALocaleWithoutUtf8GetsStandInsNotBlanks) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  const auto tmux = showChart("tmux-256color", "C");
  ASSERT_TRUE(tmux);
  const PaneText pane = tmux->capture();
  for (int code = 0; code < 256; ++code) {
    const int row = 1 + code / 16, column = 1 + 5 * (code % 16);
    const std::string& shown = pane.cell(row, column);
    const bool blankGlyph = code == 0 || code == 32 || code == 255;
    if (blankGlyph) {
      EXPECT_EQ(shown, " ") << "code " << code;
    } else {
      EXPECT_NE(shown, " ") << "code " << code << " is blank";
    }
    if (code >= 32 && code < 127) {
      EXPECT_EQ(shown, std::string(1, static_cast<char>(code))) << "code " << code;
    }
  }
}

// The keys of the probe in keys mode after each marker: hex of each, "--" for the marker.
std::vector<std::string> keyLog(TmuxSession& tmux) {
  std::vector<std::string> lines;
  std::ifstream in(tmux.directory() / "keys.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(KeysFromTmux, FunctionEditingAndModifiedKeysArriveAsThePcGaveThem) {
  if (!haveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession tmux(Probe, {"keys", "keys.log"}, {"TERM=tmux-256color"});
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(pollUntil([&] { return !keyLog(tmux).empty(); })) << "the probe did not start";
  const struct {
    const char* key;  // as tmux names it
    const char* hex;  // what the game reads
  } cases[] = {
      {"F1", "003b"},      {"F5", "003f"},     {"F10", "0044"},    {"F11", "0085"},
      {"F12", "0086"},     {"IC", "0052"},     {"DC", "0053"},     {"S-F1", "0054"},
      {"S-F12", "0088"},   {"C-F1", "005e"},   {"C-F10", "0067"},  {"M-F1", "0068"},
      {"M-F12", "008c"},   {"C-Up", "008d"},   {"C-Down", "0091"}, {"C-Left", "0073"},
      {"C-Right", "0074"}, {"C-Home", "0077"}, {"C-End", "0075"},  {"C-PPage", "0084"},
      {"C-NPage", "0076"}, {"M-Up", "0098"},   {"M-Left", "009b"}, {"M-NPage", "00a1"},
      {"C-IC", "0092"},    {"C-DC", "0093"},   {"M-DC", "00a3"},   {"S-Up", "38"},
      {"BTab", "000f"},    {"C-a", "01"},      {"C-@", "0003"},    {"C-j", "0a"},
      {"M-x", "002d"},     {"M-X", "002d"},    {"M-a", "001e"},    {"M-m", "0032"},
      {"M-1", "0078"},     {"M-0", "0081"},
  };
  std::size_t seen = keyLog(tmux).size();
  for (const auto& c : cases) {
    tmux.sendKey(c.key);
    tmux.typeText("!");
    std::vector<std::string> lines;
    ASSERT_TRUE(pollUntil([&] {
      lines = keyLog(tmux);
      return lines.size() > seen && lines.back() == "--";
    })) << c.key;
    const std::vector<std::string> got(lines.begin() + static_cast<long>(seen), lines.end() - 1);
    EXPECT_EQ(got, std::vector<std::string>{c.hex}) << c.key;
    seen = lines.size();
  }
  tmux.typeText("#");
  EXPECT_TRUE(pollUntil([&] { return tmux.programEnded(); }));
}

}  // namespace
}  // namespace tarnwick::testing
