// Where the sound service's scheduled tones go: a loudspeaker, or nowhere.
#pragma once

namespace tarnwick::console {

// One entry of the sound queue as scheduled on the game clock: a square wave of
// `frequency` Hz (0: silence) from `start` for `duration` seconds.
struct ToneEntry {
  double start = 0;
  double duration = 0;
  int frequency = 0;
};

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Hands over one entry, in schedule order, as soon as it is queued (ahead of its start).
  // Never blocks for long; the game never asks back what was played.
  virtual void schedule(const ToneEntry& entry) = 0;
};

// No device: every tone is dropped, every timing stays the same.
class SilentAudio : public AudioOut {
 public:
  void schedule(const ToneEntry&) override {}
};

}  // namespace tarnwick::console
