// The table of front ends: one row each, in the order the program tries them when no
// option names one. A row says what the player reads of it (its option and its line in
// --help); whether this build has it and how it opens come from the front end's own entry
// (console::FrontEndEntry), which the build links in (tarnwick_front_end in CMake).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/front_end.h"
#include "run/options.h"

namespace tarnwick::run {

struct FrontEndRow {
  std::string_view name;     // the entry's name
  std::string_view option;   // the option that asks for it
  std::string_view help;     // what --help says it does
  std::string_view missing;  // why a build without it cannot play there
  std::string_view place;    // where the run plays on it: "in the terminal"
  bool drawsPixels;          // draws the PC's text screen as pixels: takes --font and --screenshot
};

inline constexpr FrontEndRow FrontEndRows[] = {
    {"terminal", "--terminal", "play in this terminal", "this build has no terminal front end",
     "in the terminal", false},
    {"window", "--window", "play in a window drawn like the PC's text screen",
     "this build has no window", "in a window", true},
};

// The row named `name`; nullptr when there is none.
const FrontEndRow* findFrontEnd(std::string_view name);

// The rows as this build and this machine have them.
class FrontEnds {
 public:
  // `built`: the entries this build was linked with, matched to the rows by name.
  explicit FrontEnds(std::span<const console::FrontEndEntry* const> built);

  // The entry of `row`; nullptr when this build does not have it.
  const console::FrontEndEntry* entry(const FrontEndRow& row) const;
  // Why `row` cannot play here: the build lacks it (the row's `missing`) or this machine
  // cannot show it (the entry's reason); empty when it can play here. Asks the machine
  // every time.
  std::string whyNotHere(const FrontEndRow& row) const;

 private:
  std::vector<const console::FrontEndEntry*> entries_;  // one a row, in the rows' order
};

// How --help, the row's option and the choice without an option all say that a front end
// cannot play here: "--window cannot play here: this build has no window".
std::string notHereText(const FrontEndRow& row, std::string_view why);

struct FrontEndChoice {
  const FrontEndRow* row = nullptr;   // where the run plays; nullptr: headless, or nowhere
  std::vector<std::string> refusals;  // when nowhere: why not each, one notHereText a line
};

// Where the run plays: headless with --headless; the row whose option was given, when it
// can play here; without an option, the first row in the table that can play here (the
// terminal when standard input and output are one, else a window when there is a display).
FrontEndChoice chooseFrontEnd(const Options& options, const FrontEnds& frontEnds);

// Where to play instead when the rows `tried` could not open after all: the first other row
// that can play here; nullptr when none can.
const FrontEndRow* frontEndInstead(std::span<const FrontEndRow* const> tried,
                                   const FrontEnds& frontEnds);

}  // namespace tarnwick::run
