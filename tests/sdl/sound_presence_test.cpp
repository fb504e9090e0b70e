// The signs of a sound output: any one of them lets the game try SDL; none, and it does not.
#include "frontends/sdl/sound_presence.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarnwick::sdl {
namespace {

// A machine made of plain data: its variables, the paths that exist and the names in its folders.
// The host's own sound setup has no part in the answers.
struct Machine {
  std::map<std::string, std::string> environment;
  std::set<std::string> paths;
  std::map<std::string, std::vector<std::string>> folders;

  // The three functions hold `this`, so the Machine must outlive the clues taken from it. An unset
  // variable reads as an empty string and a folder not listed as an empty one, with no error for
  // either.
  SoundClues clues() const {
    return {[this](const char* name) {
              const auto found = environment.find(name);
              return found == environment.end() ? std::string() : found->second;
            },
            [this](const std::string& path) { return paths.count(path) > 0; },
            [this](const std::string& folder) {
              const auto found = folders.find(folder);
              return found == folders.end() ? std::vector<std::string>() : found->second;
            }};
  }
};

TEST(SoundPresence, AnySignOfASoundOutputLetsTheGameTrySdlAndNoneDoesNot) {
  // The two variables are no signs of sound themselves, but the rows below place their files under
  // these folders.
  const Machine bare{{{"HOME", "/home/p"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}}, {}, {}};
  struct Case {
    const char* name;
    Machine machine;
    bool mayExist;
  };
  // Copies `bare` before changing it, so each row differs from the bare machine by its own change
  // and no sign leaks into the next row.
  auto with = [&bare](auto change) {
    Machine machine = bare;
    change(machine);
    return machine;
  };
  const Case cases[] = {
      {"nothing at all", bare, false},
      {"an SDL driver asked for",
       with([](Machine& m) { m.environment["SDL_AUDIODRIVER"] = "disk"; }), true},
      {"PulseAudio's socket",
       with([](Machine& m) { m.paths.insert("/run/user/1000/pulse/native"); }), true},
      {"PipeWire's socket", with([](Machine& m) { m.paths.insert("/run/user/1000/pipewire-0"); }),
       true},
      {"a PulseAudio server elsewhere",
       with([](Machine& m) { m.environment["PULSE_SERVER"] = "tcp:host"; }), true},
      {"the system-wide PulseAudio", with([](Machine& m) { m.paths.insert("/run/pulse/native"); }),
       true},
      {"an ALSA playback device", with([](Machine& m) {
         // ALSA ends a PCM device's name in p for playback and c for capture: pcmC0D0p counts,
         // while pcmC0D0c in the next row does not. The dot entries are there as a directory
         // listing may give them.
         m.folders["/dev/snd"] = {".", "..", "controlC0", "pcmC0D0p"};
       }),
       true},
      {"ALSA's capture and control devices alone", with([](Machine& m) {
         m.folders["/dev/snd"] = {"controlC0", "pcmC0D0c", "timer"};
       }),
       false},
      {"the player's ALSA configuration",
       with([](Machine& m) { m.paths.insert("/home/p/.asoundrc"); }), true},
      {"OSS", with([](Machine& m) { m.paths.insert("/dev/dsp"); }), true},
      {"a JACK server", with([](Machine& m) { m.folders["/dev/shm"] = {"jack-1000-0"}; }), true},
      {"another runtime folder's socket",
       with([](Machine& m) { m.paths.insert("/run/user/1001/pulse/native"); }), false},
  };
  // The machine lives in `cases` for the whole call, as its clues need.
  for (const Case& c : cases) {
    EXPECT_EQ(soundOutputMayExist(c.machine.clues()), c.mayExist) << c.name;
  }
}

}  // namespace
}  // namespace tarnwick::sdl
