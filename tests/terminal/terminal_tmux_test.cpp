// What a real terminal (tmux at 80 x 25) shows for the screen of every code and colour,
// cell by cell against the virtual screen, with 256, 8 and no UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "console/cp437.h"
#include "terminal/probe/code_chart.h"
#include "terminal/pty_session.h"

namespace tarnwick::testing {
namespace {

const std::string Probe = TARNWICK_PROBE;

std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

bool haveTmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// One cell as tmux shows it: its character (UTF-8) and SGR colours (-1: default).
struct ShownCell {
  std::string text;
  int foreground = -1;
  int background = -1;
  bool bold = false;
};

// The rows of `capture-pane -e -p`, parsed into cells.
std::vector<std::vector<ShownCell>> parseCapture(const std::string& capture) {
  std::vector<std::vector<ShownCell>> rows(1);
  ShownCell pen;
  std::size_t i = 0;
  while (i < capture.size()) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlr", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::vector<int> params;
        std::string number;
        for (std::size_t k = i + 2; k <= end; ++k) {
          if (capture[k] == ';' || capture[k] == ':' || k == end) {
            params.push_back(number.empty() ? 0 : std::stoi(number));
            number.clear();
          } else {
            number += capture[k];
          }
        }
        for (std::size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0)
            pen = ShownCell{};
          else if (p == 1)
            pen.bold = true;
          else if (p == 22)
            pen.bold = false;
          else if (p >= 30 && p <= 37)
            pen.foreground = p - 30;
          else if (p >= 90 && p <= 97)
            pen.foreground = p - 90 + 8;
          else if (p == 39)
            pen.foreground = -1;
          else if (p >= 40 && p <= 47)
            pen.background = p - 40;
          else if (p >= 100 && p <= 107)
            pen.background = p - 100 + 8;
          else if (p == 49)
            pen.background = -1;
          else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (p == 38 ? pen.foreground : pen.background) = params[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ShownCell cell = pen;
    cell.text = capture.substr(i, length);
    rows.back().push_back(cell);
    i += length;
  }
  return rows;
}

// The ncurses colour of PC colour `pc` (0 black, 1 blue, 2 green, 3 cyan, 4 red, ...).
int cursesColor(int pc) {
  static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return order[pc & 7] + (pc & 8);
}

class TmuxScreen {
 public:
  TmuxScreen(const std::string& term, const std::string& locale) {
    // A socket in a private folder, removed with it: nothing is left in tmux's own folder.
    char folder[] = "/tmp/tarnwick-tmux-XXXXXX";
    if (::mkdtemp(folder) != nullptr) folder_ = folder;
    socket_ = folder_ + "/socket";
    const std::string command = "env TERM=" + term + " LC_ALL=" + locale + " " + Probe + " codes";
    std::system(
        ("tmux -u -S " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 '" + command + "'")
            .c_str());
  }
  ~TmuxScreen() {
    std::system(("tmux -S " + socket_ + " kill-server 2>/dev/null").c_str());
    std::system(("rm -rf " + folder_).c_str());
  }

  std::string capture(bool escapes) {
    return run("tmux -u -S " + socket_ + " capture-pane -p -N " + (escapes ? "-e " : "") +
               "-t 0 2>/dev/null");
  }

  // Waits until the probe's screen is up.
  bool waitForChart() {
    for (int i = 0; i < 500; ++i) {
      if (capture(false).find("steady") != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

 private:
  std::string folder_;
  std::string socket_;
};

void compareWithChart(const std::string& term, bool brightByBold) {
  TmuxScreen tmux(term, "C.UTF-8");
  ASSERT_TRUE(tmux.waitForChart()) << term;
  const auto rows = parseCapture(tmux.capture(true));
  ASSERT_GE(rows.size(), 25u) << term;
  const console::Screen chart = codeChart();
  for (int row = 1; row <= 25; ++row) {
    ASSERT_GE(rows[row - 1].size(), 80u) << term << " row " << row;
    for (int column = 1; column <= 80; ++column) {
      const console::Cell& want = chart.cell(row, column);
      const ShownCell& shown = rows[row - 1][column - 1];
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
        EXPECT_EQ(shown.background, cursesColor(want.background)) << where;
      }
      if (glyph == " " || glyph == "\xC2\xA0" || shown.text == " ") continue;
      const int fg = want.foreground & 15;
      if (brightByBold) {
        EXPECT_EQ(shown.foreground, cursesColor(fg & 7)) << where;
        EXPECT_EQ(shown.bold, fg >= 8) << where;
      } else {
        EXPECT_EQ(shown.foreground, cursesColor(fg)) << where;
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
  TmuxScreen tmux("tmux-256color", "C");
  ASSERT_TRUE(tmux.waitForChart());
  const auto rows = parseCapture(tmux.capture(false));
  ASSERT_GE(rows.size(), 16u);
  for (int code = 0; code < 256; ++code) {
    const int row = 1 + code / 16, column = 1 + 5 * (code % 16);
    ASSERT_GE(rows[row - 1].size(), static_cast<std::size_t>(column));
    const std::string& shown = rows[row - 1][column - 1].text;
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

}  // namespace
}  // namespace tarnwick::testing
