// The frames of a recorded run, as a front end would be handed them: a headless replay whose
// backend keeps every screen it is shown. With the tests' helpers to find the pit's turns.
#pragma once

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "console/headless_backend.h"
#include "console/screen.h"
#include "run/options.h"
#include "run/session.h"

namespace tarnwick::testing {

// A headless backend that keeps every frame presented to it.
class FrameKeeper : public console::HeadlessBackend {
 public:
  void present(const console::Screen& screen) override {
    frames.push_back(screen);
    HeadlessBackend::present(screen);
  }
  std::vector<console::Screen> frames;
};

// Every frame that replaying `replay` presents, in order.
inline std::vector<console::Screen> replayFrames(const std::filesystem::path& replay) {
  run::Options options;
  options.replay = replay;
  options.headless = true;
  options.mute = true;
  run::Session session(options);
  FrameKeeper keeper;
  session.play(keeper, {});
  return std::move(keeper.frames);
}

// Whether `text` stands at (row, column) of `screen`.
inline bool showsText(const console::Screen& screen, int row, int column, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (screen.cell(row, column + static_cast<int>(i)).code != static_cast<unsigned char>(text[i]))
      return false;
  }
  return true;
}

// Whether `screen` shows a pit: the status line's words in their places.
inline bool showsPit(const console::Screen& screen) {
  return showsText(screen, 25, 20, "level") && showsText(screen, 25, 40, "SCORE") &&
         showsText(screen, 25, 60, "strength");
}

// Whether the pit of `after` is the pit of `before` moved up one row (a turn): rows 1..22
// of `after` are rows 2..23 of `before` but for a few cells (the ship, its trail, a hit),
// and they are not simply where they were.
inline bool movedUpOneRow(const console::Screen& before, const console::Screen& after) {
  constexpr int Compared = 22 * console::ScreenColumns;
  constexpr int Changes = 16;
  int moved = 0, stayed = 0;
  for (int row = 1; row <= 22; ++row) {
    for (int column = 1; column <= console::ScreenColumns; ++column) {
      if (after.cell(row, column) == before.cell(row + 1, column)) ++moved;
      if (after.cell(row, column) == before.cell(row, column)) ++stayed;
    }
  }
  return moved >= Compared - Changes && moved > stayed;
}

}  // namespace tarnwick::testing
