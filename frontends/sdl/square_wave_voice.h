// The square-wave voice: the sound service's schedule turned into samples, in step with
// the game clock. Pure: the device that pulls the samples is SdlAudio's.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "console/audio_out.h"

namespace tarnwick::sdl {

// Turns the schedule into samples. It knows neither SDL nor a real clock: SdlAudio's
// callback drives it with the game clock, tests drive it by hand. Each sample stands for
// one moment of game-clock time, `lagSeconds` behind the clock at the call that renders
// it, so an entry queued "now" is still ahead of the samples already rendered.
class SquareWaveVoice {
 public:
  static constexpr double Amplitude = 8192;        // a quarter of full scale
  static constexpr double ResyncSeconds = 0.030;   // allowed drift from the game clock
  static constexpr double RampSeconds = 0.002;     // fade in and out, against clicks
  static constexpr std::size_t MostEntries = 256;  // never reached by a 38-entry queue

  SquareWaveVoice(int sampleRate, double lagSeconds);

  // Adds an entry behind those already held. Thread-safe; holds a lock only briefly.
  void schedule(const console::ToneEntry& entry);

  // Fills `out` with `frames` mono samples for the game-clock time from the cursor on,
  // and moves the cursor past them. `clockNow` is the game clock now. The first call
  // anchors the cursor at clockNow - lag; later calls re-anchor it when it has drifted
  // more than ResyncSeconds: a clock that jumped ahead skips the part of the schedule
  // that has passed (an entry already begun plays from where it stands), a clock that
  // stood still (frozen game) gets silence until it has caught up. Thread-safe.
  void render(std::int16_t* out, int frames, double clockNow);

  // Whether the voice holds nothing and has faded out: from here on it renders only
  // silence until an entry is scheduled. Thread-safe.
  bool silent() const;
  // Forgets the cursor, so that the next render anchors it afresh as the first does: after
  // the device paused, the time it slept is not owed, however short. Thread-safe.
  void restart();

  // The game-clock time of the next sample to render; none before the first render.
  std::optional<double> cursor() const;
  // How often the cursor jumped ahead, and how many renders were held silent.
  int skips() const;
  int holds() const;

 private:
  void silence(std::int16_t* out, int frames);
  // The sample for game-clock time t, dropping the entries that ended before it.
  double nextSample(double t);
  // The next sample of a wave of `frequency` Hz (0: fading to silence).
  double wave(int frequency);

  const int sampleRate_;
  const double lag_;
  const double rampStep_;
  mutable std::mutex mutex_;
  std::deque<console::ToneEntry> entries_;  // not yet ended at the cursor, in order
  std::optional<double> cursor_;
  double phase_ = 0;       // 0..1 within the current period
  double gain_ = 0;        // 0..1, follows the sounding or silent state by ramps
  int lastFrequency_ = 0;  // the wave keeps its pitch while it fades out
  int skips_ = 0;
  int holds_ = 0;
};

}  // namespace tarnwick::sdl
