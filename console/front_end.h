// A front end as the program opens it: what it is handed to play a run, whether this
// machine can show it, and how it opens. Each front end's folder fills one FrontEndEntry;
// its row in the table of front ends (run/front_ends.h) says the rest.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/backend.h"

namespace tarnwick::console {

struct FrontEndRun {
  // Plays the run on the front end's backend and returns its exit status.
  std::function<int(Backend&)> play;
  // Puts files in order when a signal ends the run and the process must end by it.
  std::function<void()> beforeSignalEnd;
  // For a front end that draws the PC's text screen as pixels: the PSF font to draw it with
  // (its own default when not given) and a PNG of the last frame to write at the end.
  std::optional<std::filesystem::path> font;
  std::optional<std::filesystem::path> screenshot;
  // Reads and checks a recorded run that the player hands the front end while it plays (a
  // file dropped on the window): a play of it, as `play` is, or nothing when it cannot be
  // watched, with why not in `whyNot`. Not set: the front end takes no runs.
  using RunPlay = std::function<int(Backend&)>;
  std::function<RunPlay(const std::filesystem::path& file, std::string& whyNot)> openRun;
};

// Thrown by FrontEndEntry::open before the front end takes the screen, when it cannot open
// after all (its font cannot be read, the display refuses it); what() says why.
class FrontEndUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FrontEndEntry {
  std::string_view name;  // the row it fills in the table of front ends
  // Whether this machine can show it now (a terminal on standard input and output, a
  // display); when not, says why in a few plain words in `whyNot`. Cheap; never blocks.
  bool (*canShow)(std::string& whyNot);
  // Opens the front end, plays `run` on it and returns the exit status once the front end
  // is given back. Throws FrontEndUnavailable before it takes the screen.
  int (*open)(FrontEndRun& run);
};

}  // namespace tarnwick::console
