// The pit moving up a row: the picture's pixels moved instead of drawn again, in every fit
// and size, give the very pixels of a picture drawn from nothing, frame after frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "frontends/textmode/picture_scaler.h"
#include "frontends/textmode/psf_font.h"
#include "frontends/textmode/text_renderer.h"
#include "terminal/recorded_frames.h"

namespace tarnwick::textmode {
namespace {

Cp437Glyphs debianGlyphs() {
  Cp437Load load = loadCp437Glyphs(DefaultFontPath);
  if (!load.glyphs) throw std::runtime_error(load.error + " (install console-data)");
  return std::move(*load.glyphs);
}

const std::vector<console::Screen>& completedPit() {
  static const std::vector<console::Screen> frames = tarnwick::testing::replayFrames(
      std::string(TARNWICK_SOURCE_DIR) + "/tests/replays/completed_pit.replay");
  return frames;
}

// The picture of `screen` in phase `blinkOn`, drawn whole by a renderer and scaler of its own.
std::vector<std::uint32_t> drawnWhole(const Cp437Glyphs& glyphs, const console::Screen& screen,
                                      bool blinkOn, PictureFit fit, int width, int height) {
  TextRenderer text(glyphs);
  PictureScaler scaler(text.width(), text.height(), fit);
  scaler.resize(width, height);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                 0xFF000000u);
  text.update(screen, blinkOn);
  scaler.scale(text.pixels(), PixelRect{0, 0, text.width(), text.height()}, out);
  return out;
}

struct Fit {
  const char* name;
  PictureFit fit;
  int width, height;
};

class PictureScrollTest : public ::testing::TestWithParam<Fit> {};

TEST_P(PictureScrollTest, MovedPixelsAreThoseOfAWholeDrawing) {
  const Fit& fit = GetParam();
  const Cp437Glyphs glyphs = debianGlyphs();
  const std::vector<console::Screen>& frames = completedPit();
  TextRenderer text(glyphs);
  PictureScaler scaler(text.width(), text.height(), fit.fit);
  scaler.resize(fit.width, fit.height);
  std::vector<std::uint32_t> out(
      static_cast<std::size_t>(fit.width) * static_cast<std::size_t>(fit.height), 0xFF000000u);
  int turns = 0, moved = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const bool blinkOn = (i / 3) % 2 == 0;  // the phase flips every third frame
    const PixelRect rows = text.scrollUp(frames[i], blinkOn);
    if (!rows.empty()) scaler.moveUp(text.pixels(), rows, text.cellHeight(), out);
    for (const PixelRect& changed : text.update(frames[i], blinkOn))
      scaler.scale(text.pixels(), changed, out);
    if (i > 0 && tarnwick::testing::movedUpOneRow(frames[i - 1], frames[i])) {
      ++turns;
      moved += !rows.empty();
    }
    const std::vector<std::uint32_t> whole =
        drawnWhole(glyphs, frames[i], blinkOn, fit.fit, fit.width, fit.height);
    for (std::size_t p = 0; p < out.size(); ++p) {
      if (out[p] != whole[p]) {
        FAIL() << "frame " << i << ": pixel (" << p % static_cast<std::size_t>(fit.width) << ", "
               << p / static_cast<std::size_t>(fit.width) << ") is " << std::hex << out[p]
               << ", not " << whole[p];
      }
    }
  }
  // Most turns of a pit whose walls run much straight down are drawn in place; the turns
  // where they bend are moved.
  EXPECT_GT(turns, 20) << "the recording shows too few turns of the pit";
  EXPECT_GE(moved, 10) << "of " << turns << " turns, " << moved << " moved the pixels";
}

INSTANTIATE_TEST_SUITE_P(Fits, PictureScrollTest,
                         ::testing::Values(Fit{"Scale1", PictureFit::WholeMultiple, 640, 480},
                                           Fit{"Scale2", PictureFit::WholeMultiple, 1280, 960},
                                           Fit{"Scale2Wide", PictureFit::WholeMultiple, 1920, 1080},
                                           Fit{"Scale5", PictureFit::WholeMultiple, 3200, 2400},
                                           Fit{"Shrunk", PictureFit::WholeMultiple, 500, 300},
                                           Fit{"LargestOdd", PictureFit::Largest, 1001, 777}),
                         [](const ::testing::TestParamInfo<Fit>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tarnwick::textmode
