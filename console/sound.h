// The sound service: music strings read into a 38-entry queue, scheduled on the game
// clock and handed to an audio output.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "console/audio_out.h"

namespace tarnwick::console {

// The clock the sound service schedules on and waits with.
class GameClock {
 public:
  virtual ~GameClock() = default;
  virtual double now() = 0;
  // Blocks until the clock reaches `deadline`.
  virtual void sleepUntil(double deadline) = 0;
};

// Tempo, length, octave and mode: set once at start-up, kept from one string to the next.
struct MusicState {
  int tempo = 120;
  int length = 4;
  int octave = 4;
  bool foreground = true;
  bool operator==(const MusicState&) const = default;
};

class SoundService {
 public:
  static constexpr int QueueCapacity = 38;
  static constexpr double TicksPerSecond = 18.2;

  SoundService(GameClock& clock, AudioOut& out);

  // Reads `music` left to right and queues its notes and rests; a caller adding to a
  // full queue waits until its earliest entry ends. In foreground mode returns when the
  // last note has ended, in background mode once the last is queued. An unknown command
  // or a number out of range is the "Illegal function call" error stop.
  void playMusic(std::string_view music);

  // Entries queued whose start lies ahead of the clock.
  int queuedNotes();

  // The start of the earliest entry not yet begun, if any: when queuedNotes next falls.
  std::optional<double> nextStart();

  // A tone of `frequency` Hz (37..32767; 0 is silence) for `ticks` clock ticks. In
  // foreground mode it first waits until the queue is empty. Other frequencies, or ticks
  // outside 0..65535, are the "Illegal function call" error stop.
  void playTone(int frequency, double ticks);

  const MusicState& state() const { return state_; }

 private:
  void dropEnded(double now);
  void enqueue(int frequency, double duration);
  void waitForRoom();

  GameClock& clock_;
  AudioOut& out_;
  MusicState state_;
  std::deque<ToneEntry> queue_;  // entries not yet ended, in order
};

}  // namespace tarnwick::console
