// The sound in a browser page: the sound service's square waves handed to Web Audio,
// each at its place on the game clock.
#pragma once

#include <functional>
#include <utility>

#include "console/audio_out.h"

namespace tarnwick::web {

// Each entry goes to the page's voice (page.js) as it is queued, with how far ahead of the
// game clock it starts; the page plays it at that distance ahead of the audio clock. The
// page makes no sound before the player's first key or click (browsers allow sound only
// after one) nor while muted or hidden; the game's timing is the same either way.
class WebAudio : public console::AudioOut {
 public:
  explicit WebAudio(std::function<double()> gameClock) : gameClock_(std::move(gameClock)) {}
  void schedule(const console::ToneEntry& entry) override;

 private:
  std::function<double()> gameClock_;
};

}  // namespace tarnwick::web
