// The command line: the options every front end shares, and the usage text.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

namespace tarnwick::run {

struct Options {
  bool help = false;
  bool version = false;
  bool mute = false;
  bool headless = false;
  std::optional<std::filesystem::path> record;
  std::optional<std::filesystem::path> replay;
};

// The text of --help.
std::string_view usage();

// Reads the options GNU-style (getopt_long: "--record FILE" and "--record=FILE" alike, an
// unambiguous prefix of an option too). On a mistake returns nothing after saying why on
// `errors`, one line starting "tarnwick: ".
std::optional<Options> parseOptions(int argc, char** argv, std::ostream& errors);

}  // namespace tarnwick::run
