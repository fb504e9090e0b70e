// A dropped run: the replay read through its header now, the session made when it plays.
#include "run/dropped_run.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "replay/replay_file.h"

namespace tarnwick::run {

// Opens a dropped replay at once, so a refusal reaches the caller through whyNot, and returns a
// callable that later plays it in a session.
console::FrontEndRun::RunPlay openDroppedRun(const std::filesystem::path& file,
                                             const Options& options, AudioOpener openAudio,
                                             void (*readGuard)(bool), std::string& whyNot) {
  std::shared_ptr<replay::ReplayPlayer> player;
  try {
    player = std::make_shared<replay::ReplayPlayer>(file);
  } catch (const std::exception& refused) {
    whyNot = refused.what();
    return {};
  }
  // Only mute carries over; every other option keeps its default.
  Options watched;
  watched.mute = options.mute;
  return [player, watched, openAudio = std::move(openAudio), readGuard](console::Backend& backend) {
    // The player is moved out of the shared pointer, so the returned callable is good for one
    // play.
    Session session(watched, std::move(*player));
    if (readGuard != nullptr) session.setReplayReadGuard(readGuard);
    const int status = session.play(backend, openAudio);
    return session.finish(status, std::cerr);
  };
}

}  // namespace tarnwick::run
