// A recorded run the player hands a front end while it plays (a file dropped on the window):
// read and checked at once, played when the front end is ready for it, as --replay plays one.
#pragma once

#include <filesystem>
#include <string>

#include "console/front_end.h"
#include "run/options.h"
#include "run/session.h"

namespace tarnwick::run {

// The play of `file`, against its own recorded scores, with the sound `options` ask for
// (from `openAudio`) and `readGuard` around its reads (Session::setReplayReadGuard; may be
// null); it says on standard error what --replay's play says there at its end. Nothing, and
// the native player's message in `whyNot`, when `file` cannot be watched.
console::FrontEndRun::RunPlay openDroppedRun(const std::filesystem::path& file,
                                             const Options& options, AudioOpener openAudio,
                                             void (*readGuard)(bool), std::string& whyNot);

}  // namespace tarnwick::run
