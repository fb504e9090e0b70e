// A console on the headless backend with no sound device: the fixture of every test
// above the terminal.
#pragma once

#include <string>

#include "console/audio_out.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/headless_backend.h"
#include "support/scripted_draws.h"

namespace tarnwick::testing {

struct HeadlessConsole {
  console::HeadlessBackend backend;
  console::SilentAudio audio;
  console::Console console{backend, audio};
  // The draws the game takes: scripted ones first (draws.script), then the generator.
  ScriptedDraws draws{console.random()};

  // `startTimeOfDay`: the virtual time of day at clock 0, in seconds since midnight.
  explicit HeadlessConsole(double startTimeOfDay = 43200.0) : backend(startTimeOfDay) {
    console.setRandomSource(&draws);
  }
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  // Row `row` of the virtual screen as UTF-8 text (80 glyphs).
  std::string row(int row) const { return console.screen().rowText(row); }
  // The `length` glyphs of row `row` from column `column`, as UTF-8 text.
  std::string text(int row, int column, int length) const;
  int code(int row, int column) const { return console.screen().cell(row, column).code; }
};

// Plain ASCII slice of a row; glyphs outside ASCII come out as their UTF-8 text.
inline std::string HeadlessConsole::text(int row, int column, int length) const {
  std::string out;
  for (int c = column; c < column + length && c <= console::ScreenColumns; ++c) {
    out += console::cp437ToUtf8(console.screen().cell(row, c).code);
  }
  return out;
}

}  // namespace tarnwick::testing
