// The command line: the options every front end shares, and the usage text.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarnwick::run {

class FrontEnds;

struct Options {
  bool help = false;
  bool version = false;
  bool mute = false;
  bool headless = false;
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;
  std::string frontEnd;                             // the front end its option named, if any
  std::optional<std::filesystem::path> font;        // the window's PSF font
  std::optional<std::filesystem::path> screenshot;  // a PNG of the window's last frame
  std::optional<std::filesystem::path> scores;      // --scores FILE: the hall of fame's file
  bool userScores = false;  // --user-scores: the hall of fame in the player's data folder
  std::optional<std::filesystem::path> replayLink;  // --replay-link FILE: print its link
  std::optional<std::string> linkPage;              // the page the link opens, after FILE
  // The world server's session a recording begins with (the page's, from the server).
  std::optional<std::string> session;
};

// The text of --help, every line at most 79 columns, the front ends' options from their
// table; under the option of a front end that cannot play here, why not (notHereText).
std::string usage(const FrontEnds& frontEnds);

// Reads the options GNU-style (getopt_long: "--record FILE" and "--record=FILE" alike, an
// unambiguous prefix of an option too). On a mistake returns nothing after saying why on
// `errors` in one line starting "tarnwick: ": a word it does not know is named quoted, with
// "try --help"; a prefix of several options names them. An empty --scores is refused.
std::optional<Options> parseOptions(int argc, char** argv, std::ostream& errors);

}  // namespace tarnwick::run
