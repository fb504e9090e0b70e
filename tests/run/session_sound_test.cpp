// The run's sound: the device opens once the first frame is on screen, the game's tones
// reach it, a device that cannot open gives the note, and --mute never asks for one.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console/headless_backend.h"
#include "run/options.h"
#include "run/session.h"

namespace tarnwick::run {
namespace {

// Plays a recorded pit through Session with a counting backend and a fake sound device, and checks
// when the device is asked for and what reaches it. The opener callback notes the call and the
// frame count in Opened, then returns either a ToneLog or a null pointer with a reason. ToneLog
// and the callback keep references to Opened and the backend, so these must stay alive while the
// session plays.
const std::string Recording =
    std::string(TARNWICK_SOURCE_DIR) + "/tests/replays/completed_pit.replay";

class CountingBackend : public console::HeadlessBackend {
 public:
  void present(const console::Screen& screen) override {
    ++frames;
    // The base class still gets each frame, so counting does not change how the headless run
    // behaves.
    HeadlessBackend::present(screen);
  }
  int frames = 0;
};

class ToneLog : public console::AudioOut {
 public:
  explicit ToneLog(std::vector<console::ToneEntry>& tones) : tones_(tones) {}
  void schedule(const console::ToneEntry& entry) override { tones_.push_back(entry); }

 private:
  // The device is handed over in a unique_ptr, so the log writes to a vector the test owns and can
  // read after play.
  std::vector<console::ToneEntry>& tones_;
};

struct Opened {
  int calls = 0;
  // The -1 tells "never asked" apart from "asked before any frame".
  int framesBefore = -1;  // frames on screen when the device was asked for
  std::vector<console::ToneEntry> tones;
};

AudioOpener opener(Opened& opened, const CountingBackend& backend, bool works) {
  return [&opened, &backend, works](std::function<double()> clock, std::string& whyNot) {
    ++opened.calls;
    opened.framesBefore = backend.frames;
    // The clock must already work when the device is being opened, and must not start below zero.
    EXPECT_GE(clock(), 0.0);
    if (!works) {
      whyNot = "no sound device found";
      // Both returns spell out the same pointer type because the lambda's return type is deduced
      // and must agree. Null means failure, with the cause in whyNot.
      return std::unique_ptr<console::AudioOut>();
    }
    return std::unique_ptr<console::AudioOut>(std::make_unique<ToneLog>(opened.tones));
  };
}

Options replayOptions(bool mute) {
  Options options;
  // The recording supplies the play, so these tests push no keys.
  options.replay = Recording;
  options.headless = true;
  options.mute = mute;
  return options;
}

TEST(SessionSound, TheDeviceOpensAfterTheFirstFrameAndGetsTheGamesTones) {
  Session session(replayOptions(false));
  CountingBackend backend;
  Opened opened;
  session.play(backend, opener(opened, backend, true));
  EXPECT_EQ(opened.calls, 1);
  // Exactly 1 means the request came after the first frame and before the second.
  EXPECT_EQ(opened.framesBefore, 1) << "the title waited for the sound device";
  EXPECT_GT(backend.frames, 300);
  ASSERT_FALSE(opened.tones.empty()) << "the pit's tones never reached the device";
  std::ostringstream errors;
  session.finish(0, errors);
  EXPECT_EQ(errors.str(), "");
}

TEST(SessionSound, ADeviceThatCannotOpenGivesTheNoteAndTheRunPlaysOn) {
  Session session(replayOptions(false));
  CountingBackend backend;
  Opened opened;
  session.play(backend, opener(opened, backend, false));
  EXPECT_EQ(opened.calls, 1);
  // A high frame count shows that the run went on after the failed opening instead of stopping
  // there.
  EXPECT_GT(backend.frames, 300);
  std::ostringstream errors;
  session.finish(0, errors);
  EXPECT_NE(errors.str().find("played without sound (no sound device found)"), std::string::npos)
      << errors.str();
}

TEST(SessionSound, MutedTheDeviceIsNeverAskedFor) {
  Session session(replayOptions(true));
  CountingBackend backend;
  Opened opened;
  // This opener would succeed, so zero calls can only come from the mute option.
  session.play(backend, opener(opened, backend, true));
  EXPECT_EQ(opened.calls, 0);
  EXPECT_GT(backend.frames, 300);
}

}  // namespace
}  // namespace tarnwick::run
