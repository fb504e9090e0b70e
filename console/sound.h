// The sound service: music strings read into a 38-entry queue, scheduled on the game
// clock and handed to an audio output.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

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
  // Eighths of a note that sound ("MN" 7, "ML" 8, "MS" 6); the rest of the note is silent.
  int soundingEighths = 7;
  bool operator==(const MusicState&) const = default;
};

// A music string read into queue entries: what it queues and the state it leaves.
struct ParsedMusic {
  std::vector<ToneEntry> entries;  // start 0: the schedule is made when they are queued
  MusicState state;
};

// Reads `music` from `state`: "MB" "MF" "MN" "ML" "MS", "T" 32..255, "L" 1..64, "O" 0..6,
// "<" ">", notes "A".."G" (then "#" or "+" sharp, "-" flat, a length 1..64, dots),
// "N" 0..84 ("N0" a rest of the current length), "P" 1..64, dots after "N" and "P";
// spaces are skipped. A number follows its command directly. Anything else, or a number
// out of range, is the "Illegal function call" error stop naming the 1-based position.
ParsedMusic parseMusic(std::string_view music, const MusicState& state);

// The frequency in Hz of `semitone` 0..11 (from C) in `octave` 0..6: the octave-6 table
// divided by 2 to the power 6 - octave, halves rounded up.
int noteFrequency(int octave, int semitone);

class SoundService {
 public:
  static constexpr int QueueCapacity = 38;
  static constexpr double TicksPerSecond = 18.2;
  static constexpr int LowestToneFrequency = 37;
  static constexpr int HighestToneFrequency = 32767;
  static constexpr double MostTicks = 65535;

  SoundService(GameClock& clock, AudioOut& out);

  // Reads `music` left to right and queues its notes and rests; a caller adding to a
  // full queue waits until its earliest entry ends. In foreground mode returns when the
  // last note has ended, in background mode once the last is queued. An unknown command
  // or a number out of range is the "Illegal function call" error stop, raised before
  // anything of the string is queued or the state changes.
  void playMusic(std::string_view music);

  // Entries queued whose start lies ahead of the clock.
  int queuedNotes();

  // The start of the earliest entry not yet begun, if any: when queuedNotes next falls.
  std::optional<double> nextStart();

  // A tone of `frequency` Hz (37..32767; 0 is silence) for `ticks` clock ticks. In
  // foreground mode it first waits until the queue is empty. Other frequencies, or ticks
  // outside 0..65535, are the "Illegal function call" error stop. Returns once the tone
  // is queued; a tone of 0 ticks queues nothing.
  void playTone(int frequency, double ticks);

  const MusicState& state() const { return state_; }

 private:
  void dropEnded(double now);
  void enqueue(int frequency, double duration);
  void waitForRoom();
  // Blocks until every queued entry has ended.
  void waitForEmpty();

  GameClock& clock_;
  AudioOut& out_;
  MusicState state_;
  std::deque<ToneEntry> queue_;  // entries not yet ended, in order
};

}  // namespace tarnwick::console
