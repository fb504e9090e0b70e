// Fuzzer over key streams: any bytes become the keys of a headless run of the main routine,
// bounded in waits; the run must never crash, stop with an error or lose the ship off the field.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/error_stop.h"
#include "console/keys.h"
#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "support/headless_console.h"

namespace {

using namespace tarnwick;

constexpr int MaxWaits = 4000;  // a run longer than this is cut off
constexpr int TopRow = 2, BottomRow = 23, LeftColumn = 1, RightColumn = 80;

// Keys that the screens and the ship act on, so that short inputs reach them.
const char* const UsefulKeys[] = {"s", "S", "p", "P", "g", "a", "q", "y", "n", "Y",    "N",  " ",
                                  "0", "1", "3", "4", "5", "6", "7", "9", "x", "\x1b", "\r", "\b"};
constexpr std::uint8_t MoveCodes[] = {
    console::scan::Home, console::scan::Up,     console::scan::PageUp,
    console::scan::Left, console::scan::Centre, console::scan::Right,
    console::scan::End,  console::scan::Down,   console::scan::PageDown};

struct CutOff {};

// The bytes, read as a stream of waits: each byte (with the next, for some) says what the
// player has typed by the time the program waits.
class KeyStream {
 public:
  KeyStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool atEnd() const { return next_ >= size_; }

  // The key for this wait; "" for none.
  console::Key next() {
    const std::uint8_t b = take();
    if (b < 0x40) return console::extendedKey(MoveCodes[b % std::size(MoveCodes)]);
    if (b < 0x50) return {};
    if (b < 0x58) return console::extendedKey(take());
    if (b < 0x60) return console::plainKey(take());
    return UsefulKeys[(b - 0x60) % std::size(UsefulKeys)];
  }

 private:
  std::uint8_t take() { return next_ < size_ ? data_[next_++] : 0; }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

[[noreturn]] void fail(const std::string& what, const testing::HeadlessConsole& h) {
  std::fprintf(stderr, "key stream: %s\n%s", what.c_str(), h.console.screen().toText().c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testing::HeadlessConsole h;
  game::GameState state;
  KeyStream keys(data, size);
  int waits = 0;
  h.backend.pushKey("s");  // past the title menu: the stream starts in the first pit
  h.backend.onWait = [&](console::HeadlessBackend& backend, double) {
    if (state.shipRow < TopRow || state.shipRow > BottomRow || state.shipCol < LeftColumn ||
        state.shipCol > RightColumn) {
      fail("the ship left the field at (" + std::to_string(state.shipRow) + ", " +
               std::to_string(state.shipCol) + ")",
           h);
    }
    if (++waits > MaxWaits) throw CutOff{};
    if (backend.pendingKeys() == 0 && !keys.atEnd()) {
      const console::Key key = keys.next();
      if (!key.empty()) backend.pushKey(key);
    }
  };
  // A score file that is read but never written: the table starts empty on every run.
  const halloffame::ScoreFile scoreFile("/nonexistent-tarnwick-fuzz/tarnwick.sco", false);
  try {
    game::runMainRoutine(state, h.console, scoreFile);
  } catch (const console::ProgramEnd&) {
  } catch (const console::ScriptExhausted&) {
  } catch (const CutOff&) {
  } catch (const console::ErrorStop& stop) {
    fail("error stop " + stop.message() + " in " + stop.place(), h);
  }
  return 0;
}
