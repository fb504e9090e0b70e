// The loudspeaker: the square-wave voice on an SDL2 audio device.
#include "frontends/sdl/sdl_audio.h"

#include <SDL.h>

#include <utility>

#include "frontends/sdl/sdl_quiet.h"
#include "frontends/sdl/sound_presence.h"

namespace tarnwick::sdl {
namespace {

bool mentions(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

std::string plainSoundCause(std::string_view sdlReason, bool started) {
  if (!started) return "no sound system found";
  if (mentions(sdlReason, "busy") || mentions(sdlReason, "Busy")) return "sound device busy";
  if (mentions(sdlReason, "ermission") || mentions(sdlReason, "denied"))
    return "sound not permitted";
  return "no sound device found";
}

// The device's callback, on SDL's audio thread.
struct SdlAudioCallback {
  static void SDLCALL fill(void* userdata, Uint8* stream, int bytes) {
    auto* self = static_cast<SdlAudio*>(userdata);
    self->waitForSound();
    self->voice_->render(reinterpret_cast<std::int16_t*>(stream),
                         bytes / static_cast<int>(sizeof(std::int16_t)), self->gameClock_());
  }
};

SdlAudio::SdlAudio(std::function<double()> gameClock) : gameClock_(std::move(gameClock)) {}

std::unique_ptr<SdlAudio> SdlAudio::open(std::function<double()> gameClock, std::string& whyNot) {
  // Where nothing could play, SDL is not even loaded.
  if (!soundOutputMayExist()) {
    whyNot = "no sound device found";
    return nullptr;
  }
  // SDL must leave Ctrl-C and kill to the game.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tarnwick");
  // SDL's log and the sound libraries below it would write on the terminal the game draws on.
  dropSdlLog();
  StderrMuted muted;
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    whyNot = plainSoundCause(SDL_GetError(), false);
    return nullptr;
  }
  // From here on the destructor closes the subsystem again, on failure too.
  std::unique_ptr<SdlAudio> audio(new SdlAudio(std::move(gameClock)));
  SDL_AudioSpec want{};
  want.freq = SampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = BufferFrames;
  want.callback = &SdlAudioCallback::fill;
  want.userdata = audio.get();
  SDL_AudioSpec have{};
  audio->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio->device_ == 0) {
    whyNot = plainSoundCause(SDL_GetError(), true);
    return nullptr;
  }
  audio->sampleRate_ = have.freq;
  audio->bufferFrames_ = have.samples;
  // One buffer of lag: what is queued now is still ahead of what was rendered.
  audio->voice_ =
      std::make_unique<SquareWaveVoice>(have.freq, static_cast<double>(have.samples) / have.freq);
  SDL_PauseAudioDevice(audio->device_, 0);
  return audio;
}

SdlAudio::~SdlAudio() {
  {
    std::lock_guard lock(wakeMutex_);
    closing_ = true;  // a paused callback returns, and none pauses again
  }
  wake_.notify_all();
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void SdlAudio::schedule(const console::ToneEntry& entry) {
  {
    std::lock_guard lock(wakeMutex_);
    voice_->schedule(entry);
    paused_ = false;
  }
  wake_.notify_one();
}

bool SdlAudio::paused() const {
  std::lock_guard lock(wakeMutex_);
  return paused_;
}

void SdlAudio::waitForSound() {
  std::unique_lock lock(wakeMutex_);
  if (closing_ || !voice_->silent()) return;
  paused_ = true;
  wake_.wait(lock, [this] { return closing_ || !voice_->silent(); });
  voice_->restart();
}

}  // namespace tarnwick::sdl
