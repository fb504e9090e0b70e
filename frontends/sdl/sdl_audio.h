// The loudspeaker through SDL2's audio subsystem: a one-voice square wave that plays the
// sound service's schedule in step with the game clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

  // Hands the entry to the voice; never blocks for long.
  void schedule(const console::ToneEntry& entry) override;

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

}  // namespace tarnwick::sdl
