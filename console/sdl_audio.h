// The loudspeaker through SDL2's audio subsystem: a one-voice square wave that plays the
// sound service's schedule in step with the game clock.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "console/audio_out.h"

namespace tarnwick::console {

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
  void schedule(const ToneEntry& entry);

  // Fills `out` with `frames` mono samples for the game-clock time from the cursor on,
  // and moves the cursor past them. `clockNow` is the game clock now. The first call
  // anchors the cursor at clockNow - lag; later calls re-anchor it when it has drifted
  // more than ResyncSeconds: a clock that jumped ahead skips the part of the schedule
  // that has passed (an entry already begun plays from where it stands), a clock that
  // stood still (frozen game) gets silence until it has caught up. Thread-safe.
  void render(std::int16_t* out, int frames, double clockNow);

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
  std::deque<ToneEntry> entries_;  // not yet ended at the cursor, in order
  std::optional<double> cursor_;
  double phase_ = 0;       // 0..1 within the current period
  double gain_ = 0;        // 0..1, follows the sounding or silent state by ramps
  int lastFrequency_ = 0;  // the wave keeps its pitch while it fades out
  int skips_ = 0;
  int holds_ = 0;
};

class SdlAudio : public AudioOut {
 public:
  static constexpr int SampleRate = 44100;
  static constexpr int BufferFrames = 512;  // 11.6 ms a callback at 44100 Hz

  // Opens SDL's audio subsystem (only that, and without SDL's signal handlers) and the
  // default output device, and starts playing. `gameClock` is read on the audio thread,
  // once per callback, so it must be thread-safe. Returns nullptr, with SDL's reason in
  // `whyNot`, when no device can be opened; the subsystem is then closed again. SDL's
  // log goes nowhere, and stderr is muted while the device opens, so that nothing is
  // written over the game's screen.
  static std::unique_ptr<SdlAudio> open(std::function<double()> gameClock, std::string& whyNot);

  // Stops the callback, closes the device and quits the audio subsystem.
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Hands the entry to the voice; never blocks for long.
  void schedule(const ToneEntry& entry) override;

  // What the device was opened with.
  int sampleRate() const { return sampleRate_; }
  int bufferFrames() const { return bufferFrames_; }
  const SquareWaveVoice& voice() const { return *voice_; }

 private:
  explicit SdlAudio(std::function<double()> gameClock);
  friend struct SdlAudioCallback;

  std::function<double()> gameClock_;
  std::unique_ptr<SquareWaveVoice> voice_;
  std::uint32_t device_ = 0;
  int sampleRate_ = SampleRate;
  int bufferFrames_ = BufferFrames;
};

}  // namespace tarnwick::console
