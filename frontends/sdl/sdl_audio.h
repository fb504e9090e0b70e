// The loudspeaker through SDL2's audio subsystem: a one-voice square wave that plays the
// sound service's schedule in step with the game clock, and keeps the device still while
// nothing is to be heard.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "console/audio_out.h"
#include "frontends/sdl/square_wave_voice.h"

namespace tarnwick::sdl {

// SDL's reason for no sound in a few plain words for the player: "no sound system found"
// when the audio subsystem would not start (`started` false), else "sound device busy",
// "sound not permitted", or "no sound device found".
std::string plainSoundCause(std::string_view sdlReason, bool started);

class SdlAudio : public console::AudioOut {
 public:
  static constexpr int SampleRate = 44100;
  static constexpr int BufferFrames = 512;  // 11.6 ms a callback at 44100 Hz

  // Opens SDL's audio subsystem (only that, and without SDL's signal handlers) and the
  // default output device, and starts playing; where the machine shows no sign of a sound
  // output (soundOutputMayExist), gives "no sound device found" without touching SDL. `gameClock`
  // is read on the audio thread, once per callback, so it must be thread-safe. Returns nullptr,
  // with the reason in `whyNot` (plainSoundCause), when no device can be opened; the subsystem is
  // then closed again. SDL's log goes nowhere, and stderr is muted while the device opens, so that
  // nothing is written over the game's screen.
  static std::unique_ptr<SdlAudio> open(std::function<double()> gameClock, std::string& whyNot);

  // Stops the callback, closes the device and quits the audio subsystem.
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Hands the entry to the voice and wakes the device if it is paused; never blocks for long.
  void schedule(const console::ToneEntry& entry) override;

  // Whether the device is paused: the voice had faded out with nothing held, and nothing
  // has been scheduled since. SDL2's own pause still wakes its thread every buffer to play
  // silence, so the device is held in its callback instead, where it sleeps until the
  // next entry; the sound then goes on from that callback, a buffer ahead of the entry's
  // start like any other, and from silence, so that nothing clicks or comes late.
  bool paused() const;

  // What the device was opened with.
  int sampleRate() const { return sampleRate_; }
  int bufferFrames() const { return bufferFrames_; }
  const SquareWaveVoice& voice() const { return *voice_; }

 private:
  explicit SdlAudio(std::function<double()> gameClock);
  friend struct SdlAudioCallback;

  // On the audio thread, before a buffer: sleeps while the voice is silent.
  void waitForSound();

  std::function<double()> gameClock_;
  std::unique_ptr<SquareWaveVoice> voice_;
  mutable std::mutex wakeMutex_;  // before the voice's own lock, where both are taken
  std::condition_variable wake_;
  bool paused_ = false;
  bool closing_ = false;
  std::uint32_t device_ = 0;
  int sampleRate_ = SampleRate;
  int bufferFrames_ = BufferFrames;
};

}  // namespace tarnwick::sdl
