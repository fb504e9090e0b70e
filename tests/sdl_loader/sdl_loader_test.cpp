// SDL2 loaded when first needed: a program linked with the loader maps no SDL library until
// the sound opens, and the game's binary started in a terminal, muted or on a machine with
// no sound output, maps none at all.
#include "frontends/sdl/sdl_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "frontends/sdl/sdl_audio.h"
#include "frontends/sdl/sound_presence.h"
#include "terminal/pty_session.h"

namespace tarnwick::sdl {
namespace {

bool mapsSdl(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("libSDL2") != std::string::npos) return true;
  }
  return false;
}

TEST(SdlLoader, SdlIsLoadedOnlyWhenTheSoundOpens) {
  EXPECT_FALSE(sdlLoaded());
  EXPECT_FALSE(mapsSdl(getpid()));
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string whyNot;
  auto audio = SdlAudio::open([] { return 0.0; }, whyNot);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_NE(audio, nullptr) << whyNot;
  EXPECT_TRUE(sdlLoaded());
  EXPECT_TRUE(mapsSdl(getpid()));
  EXPECT_GT(audio->sampleRate(), 0);
  audio.reset();
  EXPECT_TRUE(loadSdl(whyNot)) << whyNot;
}

TEST(SdlLoader, AMutedStartInTheTerminalMapsNoSdl) {
  testing::PtySession session({TARNWICK_BINARY, "--mute"}, "xterm-256color");
  ASSERT_TRUE(
      session.pumpUntil([&] { return session.output().find("Choose one:") != std::string::npos; }));
  session.pump(0.3);  // past the first frame, when the sound would open
  EXPECT_FALSE(mapsSdl(session.pid()));
  session.type("q");
  EXPECT_EQ(session.waitForEnd(), 0);
}

TEST(SdlLoader, WithoutASignOfASoundOutputTheStartMapsNoSdlAndSaysWhy) {
  if (soundOutputMayExist()) GTEST_SKIP() << "this machine may have a sound output";
  testing::PtySession session({TARNWICK_BINARY}, "xterm-256color");
  ASSERT_TRUE(
      session.pumpUntil([&] { return session.output().find("Choose one:") != std::string::npos; }));
  session.pump(0.3);
  EXPECT_FALSE(mapsSdl(session.pid()));
  session.type("q");
  EXPECT_EQ(session.waitForEnd(), 0);
  EXPECT_NE(session.output().find("played without sound (no sound device found)"),
            std::string::npos);
}

}  // namespace
}  // namespace tarnwick::sdl
