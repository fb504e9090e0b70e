// The command line: the options every front end shares, and the usage text.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarnwick::run {

struct Options {
  bool help = false;
  bool version = false;
  bool mute = false;
  bool headless = false;
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;
  bool window = false;                              // --window
  bool terminal = false;                            // --terminal
  std::optional<std::filesystem::path> font;        // the window's PSF font
  std::optional<std::filesystem::path> screenshot;  // a PNG of the window's last frame
  std::optional<std::filesystem::path> scores;      // --scores FILE: the hall of fame's file
  bool userScores = false;  // --user-scores: the hall of fame in the player's data folder
  std::optional<std::filesystem::path> replayLink;  // --replay-link FILE: print its link
  std::optional<std::string> linkPage;              // the page the link opens, after FILE
};

enum class FrontEnd { Headless, Terminal, Window };

// Where the run plays: --headless, --window and --terminal say so; without them, in the
// terminal when standard input and output are one, else in a window when there is a
// display (a desktop launcher), else in the terminal (which then says it needs one).
FrontEnd chooseFrontEnd(const Options& options, bool haveTerminal, bool haveDisplay);

// The text of --help.
std::string_view usage();

// Reads the options GNU-style (getopt_long: "--record FILE" and "--record=FILE" alike, an
// unambiguous prefix of an option too). On a mistake returns nothing after saying why on
// `errors`, one line starting "tarnwick: ".
std::optional<Options> parseOptions(int argc, char** argv, std::ostream& errors);

}  // namespace tarnwick::run
