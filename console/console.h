// The Console: the game's one door to the machine. Screen, keyboard, clocks, random
// generator and sound, as the game's routines call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/audio_out.h"
#include "console/backend.h"
#include "console/error_stop.h"
#include "console/input_log.h"
#include "console/keys.h"
#include "console/random_generator.h"
#include "console/screen.h"
#include "console/sound.h"

namespace tarnwick::console {

class Console : private GameClock {
 public:
  // The pace of a turn: a fixed base for the console's own work plus `passes` passes of
  // fixed length. 100 passes (the default speed) make 50 ms, about 20 turns a second;
  // 1 pass about 22.3 ms, about 45 turns a second.
  static constexpr double TurnBaseSeconds = 0.0220;
  static constexpr double PassSeconds = 0.000280;
  static constexpr std::size_t InputLineLimit = 255;

  Console(Backend& backend, AudioOut& audio);

  // --- Screen. Positions are (row 1..25, column 1..80); anything else, and colours
  // outside foreground 0..31 / background 0..7, is the "Illegal function call" stop.
  void clearScreen();
  void setColor(int foreground, int background);
  void moveCursor(int row, int column);
  // A string, without or with a line end after it. A string longer than the columns left
  // starts on a new line unless the cursor is in column 1; a glyph past column 80 wraps.
  void printText(std::string_view text, bool lineEnd = false);
  // A number in the plain number form (" 5200 ", "-.5 "), placed as printText places a
  // string.
  void printNumber(float value, bool lineEnd = false);
  // A number through a "#" format (formatUsing); the cursor stays right behind it.
  void printFormatted(std::string_view format, float value);
  // Each character as its glyph, control codes included (a name typed by the player),
  // with the long-text rule of printText.
  void printGlyphs(std::string_view text);
  // The code shown at (row, column).
  std::int16_t readCell(int row, int column) const;

  // --- Keyboard. Each poll and wait first shows the screen (when it changed); none spins.
  // The next key typed, or "" when none is waiting. Never waits.
  Key pollKey();
  // Reads and drops keys until a poll gives "": every key typed before now is gone.
  void discardKeys();
  // Polls until a key comes and returns it; a key already waiting returns at once.
  Key waitForKey();
  // Blocks until a key is waiting, without reading it.
  void waitForInput();
  // Prints `prompt` and "? ", echoes what is typed as glyphs (Backspace erases, at most
  // 255 characters; Escape, line ends and extended keys are ignored), and returns the
  // line when Enter is pressed; no line end is printed.
  std::string inputLine(std::string_view prompt);

  // --- Clocks and the random generator.
  // Seconds since local midnight, in steps of 1/100 s.
  double timerSeconds();
  float randomUniform();
  void reseedRandom(double t);
  // The generator the game draws from, unless a source stands in for it (nullptr: the
  // generator again).
  RandomGenerator& random() { return random_; }
  void setRandomSource(RandomSource* source) { randomSource_ = source ? source : &random_; }

  // --- Sound (the sound service on the game clock).
  void playMusic(std::string_view music);
  int queuedNotes();
  void playTone(int frequency, double ticks);
  // Blocks until the next queued entry begins (queuedNotes falls); returns at once when
  // nothing is queued ahead.
  void waitForNextNote();
  SoundService& sound() { return sound_; }

  // --- Pace: blocks until one turn of `passes` passes has passed since the last turn's
  // deadline (or since now, when the game has fallen a whole turn behind).
  void delayTurn(int passes);

  // --- Ends the program normally: throws ProgramEnd, the screen kept as it stands.
  [[noreturn]] void endProgram();
  // The report of an error stop: on a new line the message and its place, a blank
  // line, "Hit any key to return to system", then a key.
  void showErrorStop(const ErrorStop& stop);

  // --- Recorded runs: every key poll, timer value and queue count goes to `recorder`,
  // or comes from `source` instead of the machine. Then no wait blocks on the keyboard: a
  // wait for a key drops the empty polls the source holds next in one step, and the keys
  // typed meanwhile are read and thrown away (the backend still acts on signals).
  void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }
  void setInputSource(InputSource* source) { source_ = source; }

  const Screen& screen() const { return screen_; }
  Backend& backend() { return backend_; }
  // Hands the screen to the backend if anything changed since the last time.
  void present();

 private:
  double now() override;
  void sleepUntil(double deadline) override;
  [[noreturn]] void illegalCall(const std::string& place) const;

  Backend& backend_;
  Screen screen_;
  RandomGenerator random_;
  RandomSource* randomSource_ = &random_;
  SoundService sound_;
  InputRecorder* recorder_ = nullptr;
  InputSource* source_ = nullptr;
  std::uint64_t presentedGeneration_ = ~std::uint64_t{0};
  double turnDeadline_ = -Forever;
};

}  // namespace tarnwick::console
