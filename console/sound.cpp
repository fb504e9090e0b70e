// The sound service: the music-string reader and the 38-entry queue on the game clock.
#include "console/sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "console/error_stop.h"

namespace tarnwick::console {
namespace {

// Reads a music string into timed entries and lays them end to end on the game clock. MusicReader
// first works through the whole string on its own copy of the state; only then does playMusic
// adopt that state and pass the entries to enqueue, which gives each its start time and hands it
// to the audio output. playTone skips the reader but shares the queue. Time passes only through
// the clock: the wait methods sleep until an entry's end, then drop what has ended.
constexpr const char* IllegalFunctionCall = "Illegal function call";

// Octave 6, from C, in Hz.
constexpr std::array<int, 12> TopOctave = {4186, 4435, 4699, 4978, 5274, 5588,
                                           5920, 6272, 6645, 7040, 7459, 7902};
constexpr int HighestOctave = 6;
constexpr int SemitonesPerOctave = 12;
constexpr int HighestNote = 84;
constexpr int MinTempo = 32, MaxTempo = 255;
constexpr int MinLength = 1, MaxLength = 64;
// A whole note lasts 240 / T seconds: T quarter notes a minute.
constexpr double SecondsPerWholeNoteAtTempo1 = 240.0;
constexpr int EighthsPerNote = 8;
constexpr int NormalEighths = 7, LegatoEighths = 8, StaccatoEighths = 6;
// Semitones of C D E F G A B above C.
constexpr std::array<int, 7> LetterSemitone = {9, 11, 0, 2, 4, 5, 7};  // A..G

// Reads the string left to right, keeping the position of the command in hand for
// the report of a fault.
class MusicReader {
 public:
  MusicReader(std::string_view music, const MusicState& state) : music_(music) {
    parsed_.state = state;
  }

  ParsedMusic read() {
    while (pos_ < music_.size()) {
      // Kept before any argument is read, so a bad number is reported at its command's letter: the
      // fault in "CL65" is at position 2.
      command_ = pos_;
      char c = music_[pos_++];
      switch (c) {
        case ' ': break;
        case 'M': readMode(); break;
        case 'T': parsed_.state.tempo = number(MinTempo, MaxTempo); break;
        case 'L': parsed_.state.length = number(MinLength, MaxLength); break;
        case 'O': parsed_.state.octave = number(0, HighestOctave); break;
        case '<': shiftOctave(-1); break;
        case '>': shiftOctave(+1); break;
        case 'N': readNumberedNote(); break;
        case 'P': {
          int length = number(MinLength, MaxLength);
          rest(dots(noteSeconds(length)));
          break;
        }
        default:
          if (c >= 'A' && c <= 'G') {
            readLetterNote(c);
          } else {
            fail();
          }
      }
    }
    return std::move(parsed_);
  }

 private:
  [[noreturn]] void fail() const {
    throw ErrorStop(IllegalFunctionCall, "playMusic \"" + std::string(music_) + "\" at position " +
                                             std::to_string(command_ + 1));
  }

  bool digitAhead() const {
    return pos_ < music_.size() && music_[pos_] >= '0' && music_[pos_] <= '9';
  }

  // The number right behind the command, which must lie in lo..hi.
  int number(int lo, int hi) {
    if (!digitAhead()) fail();
    long value = 0;
    while (digitAhead()) {
      // The cap keeps a long run of digits from overflowing, yet lies above each upper limit in
      // use, so the range check still rejects it.
      value = std::min(value * 10 + (music_[pos_++] - '0'), 1000000L);  // large stays large
    }
    if (value < lo || value > hi) fail();
    return static_cast<int>(value);
  }

  // Each dot makes the note half as long again.
  double dots(double seconds) {
    while (pos_ < music_.size() && music_[pos_] == '.') {
      // Dots compound: a 0.5 s note becomes 0.75 s with one dot and 1.125 s with two.
      seconds *= 1.5;
      ++pos_;
    }
    return seconds;
  }

  double noteSeconds(int length) const {
    // At tempo 120 a length of 4 gives 240 / (120 * 4) = 0.5 s. Neither factor may be 0, which the
    // lower limits on "T" and "L" ensure for values read from a string.
    return SecondsPerWholeNoteAtTempo1 / (static_cast<double>(parsed_.state.tempo) * length);
  }

  void readMode() {
    if (pos_ >= music_.size()) fail();
    switch (music_[pos_++]) {
      case 'B': parsed_.state.foreground = false; break;
      case 'F': parsed_.state.foreground = true; break;
      case 'N': parsed_.state.soundingEighths = NormalEighths; break;
      case 'L': parsed_.state.soundingEighths = LegatoEighths; break;
      case 'S': parsed_.state.soundingEighths = StaccatoEighths; break;
      default: fail();
    }
  }

  void shiftOctave(int by) {
    int octave = parsed_.state.octave + by;
    if (octave < 0 || octave > HighestOctave) fail();
    parsed_.state.octave = octave;
  }

  void readLetterNote(char letter) {
    int semitone = LetterSemitone[letter - 'A'];
    if (pos_ < music_.size() && (music_[pos_] == '#' || music_[pos_] == '+')) {
      ++semitone;
      ++pos_;
    } else if (pos_ < music_.size() && music_[pos_] == '-') {
      --semitone;
      ++pos_;
    }
    int octave = parsed_.state.octave;
    // A flat C or a sharp B crosses into the neighbouring octave: in octave 4, "C-" becomes
    // semitone 11 of octave 3 and "B+" semitone 0 of octave 5. Only the local octave moves, so
    // later notes keep the one that was set. In octave 0 "C-" fails, as does "B+" in octave 6.
    if (semitone < 0) {
      semitone += SemitonesPerOctave;
      --octave;
    } else if (semitone >= SemitonesPerOctave) {
      semitone -= SemitonesPerOctave;
      ++octave;
    }
    if (octave < 0 || octave > HighestOctave) fail();
    int length = digitAhead() ? number(MinLength, MaxLength) : parsed_.state.length;
    note(noteFrequency(octave, semitone), dots(noteSeconds(length)));
  }

  void readNumberedNote() {
    int n = number(0, HighestNote);
    // The dots are consumed before the rest is told from a note, so they lengthen "N0" too.
    double seconds = dots(noteSeconds(parsed_.state.length));
    if (n == 0) {
      rest(seconds);
    } else {
      // Note 1 is C of octave 0, and note 84 gives 83 / 12 = 6 and 83 % 12 = 11, B of octave 6.
      note(noteFrequency((n - 1) / SemitonesPerOctave, (n - 1) % SemitonesPerOctave), seconds);
    }
  }

  // A note: its sounding part, then its silent part when there is one.
  void note(int frequency, double seconds) {
    int eighths = parsed_.state.soundingEighths;
    // With 7 eighths a 0.5 s note sounds for 0.4375 s and is silent for 0.0625 s. The two parts
    // take two places in the queue; a legato note takes one.
    parsed_.entries.push_back({0, seconds * eighths / EighthsPerNote, frequency});
    if (eighths < EighthsPerNote) {
      parsed_.entries.push_back({0, seconds * (EighthsPerNote - eighths) / EighthsPerNote, 0});
    }
  }

  void rest(double seconds) { parsed_.entries.push_back({0, seconds, 0}); }

  std::string_view music_;
  std::size_t pos_ = 0;
  std::size_t command_ = 0;
  ParsedMusic parsed_;
};

double endOf(const ToneEntry& entry) { return entry.start + entry.duration; }

}  // namespace

ParsedMusic parseMusic(std::string_view music, const MusicState& state) {
  return MusicReader(music, state).read();
}

int noteFrequency(int octave, int semitone) {
  int shift = HighestOctave - octave;
  int top = TopOctave[semitone];
  // Adding half the divisor before the shift rounds: 4435 in octave 5 gives (4435 + 1) >> 1 =
  // 2218. Octave 6 is set apart because its shift of 0 would make the inner shift count negative.
  return shift == 0 ? top : (top + (1 << (shift - 1))) >> shift;  // halves up
}

SoundService::SoundService(GameClock& clock, AudioOut& out) : clock_(clock), out_(out) {}

void SoundService::playMusic(std::string_view music) {
  // A fault throws here, before state_ or the queue is touched.
  ParsedMusic parsed = parseMusic(music, state_);
  state_ = parsed.state;
  for (const ToneEntry& entry : parsed.entries) enqueue(entry.frequency, entry.duration);
  // The mode left at the string's end decides, so an "MB" anywhere in it, with no later "MF",
  // avoids this wait.
  if (state_.foreground) waitForEmpty();
}

int SoundService::queuedNotes() {
  double now = clock_.now();
  dropEnded(now);
  // Rests and the silent parts of notes count as well; the entry now playing does not.
  return static_cast<int>(std::count_if(queue_.begin(), queue_.end(),
                                        [now](const ToneEntry& e) { return e.start > now; }));
}

std::optional<double> SoundService::nextStart() {
  double now = clock_.now();
  dropEnded(now);
  for (const ToneEntry& entry : queue_) {
    if (entry.start > now) return entry.start;
  }
  return std::nullopt;
}

void SoundService::playTone(int frequency, double ticks) {
  bool audible = frequency >= LowestToneFrequency && frequency <= HighestToneFrequency;
  // Written as a negated range so that a NaN, which fails every comparison, is rejected too.
  if (!(audible || frequency == 0) || !(ticks >= 0 && ticks <= MostTicks)) {
    char ticksText[32];
    std::snprintf(ticksText, sizeof ticksText, "%g", ticks);
    throw ErrorStop(IllegalFunctionCall,
                    "playTone " + std::to_string(frequency) + ", " + ticksText);
  }
  // The wait is for earlier entries, not for this tone, and happens even when ticks is 0.
  if (state_.foreground) waitForEmpty();
  if (ticks > 0) enqueue(frequency, ticks / TicksPerSecond);
}

// Checking the front is enough because entries never overlap, so their ends are in order too.
void SoundService::dropEnded(double now) {
  while (!queue_.empty() && endOf(queue_.front()) <= now) queue_.pop_front();
}

void SoundService::waitForRoom() {
  dropEnded(clock_.now());
  while (queue_.size() >= static_cast<std::size_t>(QueueCapacity)) {
    clock_.sleepUntil(endOf(queue_.front()));
    dropEnded(clock_.now());
  }
}

void SoundService::waitForEmpty() {
  dropEnded(clock_.now());
  while (!queue_.empty()) {
    // The last entry ends latest, so one sleep normally covers the whole queue; the loop sleeps
    // again if the clock has not got there.
    clock_.sleepUntil(endOf(queue_.back()));
    dropEnded(clock_.now());
  }
}

void SoundService::enqueue(int frequency, double duration) {
  waitForRoom();
  // Read after waitForRoom, which may have slept. The new entry starts where the last one ends,
  // without a gap, or now if that end has already passed.
  double now = clock_.now();
  double start = queue_.empty() ? now : std::max(now, endOf(queue_.back()));
  queue_.push_back({start, duration, frequency});
  out_.schedule(queue_.back());
}

}  // namespace tarnwick::console
