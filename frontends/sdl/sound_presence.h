// Whether the machine may have a sound output at all, told from what a sound system leaves
// in plain sight, so that a machine without one never loads SDL only to hear so.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnwick::sdl {

// What the check looks at: the environment, whether a path exists, a folder's entries.
struct SoundClues {
  std::function<std::string(const char* name)> environment;  // "" when unset
  std::function<bool(const std::string& path)> exists;
  std::function<std::vector<std::string>(const std::string& folder)> entries;
};

// True when SDL might open a sound output: a driver named by SDL_AUDIODRIVER, a sound
// server's socket (PulseAudio, PipeWire, JACK, sndio), an ALSA playback device or ALSA's
// own configuration (which may name any device), or OSS's /dev/dsp. False only when none
// of them is there.
bool soundOutputMayExist(const SoundClues& clues);

// The same on this machine.
bool soundOutputMayExist();

}  // namespace tarnwick::sdl
