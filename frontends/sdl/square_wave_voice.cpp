// The square-wave voice: samples of the schedule, ramps against clicks, resync with the
// game clock.
#include "frontends/sdl/square_wave_voice.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::sdl {

// Turns queued tones into 16-bit samples as the device asks for them. render sets the cursor
// against the game clock, nextSample finds the tone sounding at each sample's time, and wave
// shapes it. The public methods share their state under mutex_; the helpers lock nothing and rely
// on render holding it. Tones must be queued in order of start, as only the front one is looked
// at.
SquareWaveVoice::SquareWaveVoice(int sampleRate, double lagSeconds)
    : sampleRate_(sampleRate), lag_(lagSeconds), rampStep_(1.0 / (RampSeconds * sampleRate)) {}

void SquareWaveVoice::schedule(const console::ToneEntry& entry) {
  std::lock_guard lock(mutex_);
  if (entries_.size() >= MostEntries) entries_.pop_front();  // a device that stopped pulling
  entries_.push_back(entry);
}

bool SquareWaveVoice::silent() const {
  std::lock_guard lock(mutex_);
  return entries_.empty() && gain_ == 0;
}

void SquareWaveVoice::restart() {
  std::lock_guard lock(mutex_);
  cursor_.reset();
}

std::optional<double> SquareWaveVoice::cursor() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}

int SquareWaveVoice::skips() const {
  std::lock_guard lock(mutex_);
  return skips_;
}

int SquareWaveVoice::holds() const {
  std::lock_guard lock(mutex_);
  return holds_;
}

void SquareWaveVoice::render(std::int16_t* out, int frames, double clockNow) {
  std::lock_guard lock(mutex_);
  double wanted = clockNow - lag_;
  if (!cursor_) cursor_ = wanted;
  double drift = wanted - *cursor_;
  // Behind the clock, the cursor jumps forward; ahead of it, the cursor stays and the buffer fades
  // to silence until the clock catches up. Smaller drift is left alone, so the samples run on
  // unbroken.
  if (drift > ResyncSeconds) {
    cursor_ = wanted;
    ++skips_;
  } else if (drift < -ResyncSeconds) {
    ++holds_;
    silence(out, frames);
    return;
  }
  // Times from the buffer's first sample, so that rounding does not pile up inside it.
  const double first = *cursor_;
  for (int i = 0; i < frames; ++i) {
    double sample = nextSample(first + static_cast<double>(i) / sampleRate_);
    out[i] = static_cast<std::int16_t>(std::lround(sample));
  }
  cursor_ = first + static_cast<double>(frames) / sampleRate_;
}

void SquareWaveVoice::silence(std::int16_t* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    out[i] = static_cast<std::int16_t>(std::lround(wave(0)));  // fades out what sounded
  }
}

double SquareWaveVoice::nextSample(double t) {
  // A tone ends just before start + duration: one from 1.0 lasting 0.5 is gone at 1.5, where the
  // next may begin.
  while (!entries_.empty() && entries_.front().start + entries_.front().duration <= t) {
    entries_.pop_front();
  }
  bool begun = !entries_.empty() && entries_.front().start <= t;
  return wave(begun ? entries_.front().frequency : 0);
}

double SquareWaveVoice::wave(int frequency) {
  if (frequency > 0) {
    // Only a start from silence resets the phase; a change of pitch carries it on.
    if (gain_ == 0) phase_ = 0;
    lastFrequency_ = frequency;
    gain_ = std::min(1.0, gain_ + rampStep_);
  } else {
    gain_ = std::max(0.0, gain_ - rampStep_);
  }
  if (gain_ == 0) return 0;
  // While fading, the last pitch goes on. At 44100 samples a second, 441 Hz adds 0.01 each time, a
  // period of 100 samples.
  phase_ += static_cast<double>(lastFrequency_) / sampleRate_;
  phase_ -= std::floor(phase_);
  return gain_ * Amplitude * (phase_ < 0.5 ? 1 : -1);
}

}  // namespace tarnwick::sdl
