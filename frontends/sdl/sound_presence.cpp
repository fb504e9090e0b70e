// The signs of a sound output: environment variables, sockets, devices and configuration.
#include "frontends/sdl/sound_presence.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>

namespace tarnwick::sdl {

// Answers at the first sign found: environment variables, then fixed paths, then names listed in
// two device folders. It sees the machine only through the SoundClues given; the overload without
// arguments builds them from getenv, access and opendir. No sound device is opened, so true means
// only that trying is worthwhile.
bool soundOutputMayExist(const SoundClues& clues) {
  for (const char* name : {"SDL_AUDIODRIVER", "PULSE_SERVER", "PIPEWIRE_REMOTE",
                           "JACK_DEFAULT_SERVER", "AUDIODEVICE"}) {
    if (!clues.environment(name).empty()) return true;
  }
  std::string runtime = clues.environment("XDG_RUNTIME_DIR");
  // For user 1000 without the variable, PulseAudio's socket is sought at
  // /run/user/1000/pulse/native.
  if (runtime.empty()) runtime = "/run/user/" + std::to_string(getuid());
  const std::string home = clues.environment("HOME");
  std::vector<std::string> paths = {runtime + "/pulse/native", runtime + "/pipewire-0",
                                    "/run/pulse/native",       "/dev/dsp",
                                    "/etc/asound.conf",        "/tmp/sndio"};
  // With no home the path would become /.asoundrc, in the root folder.
  if (!home.empty()) paths.push_back(home + "/.asoundrc");
  for (const std::string& path : paths) {
    if (clues.exists(path)) return true;
  }
  // ALSA's playback devices are /dev/snd/pcmC<card>D<device>p; JACK's servers /dev/shm/jack*.
  for (const std::string& name : clues.entries("/dev/snd")) {
    // The last letter tells the direction: pcmC0D0p plays, pcmC0D0c records and does not count.
    if (name.starts_with("pcmC") && name.ends_with("p")) return true;
  }
  for (const std::string& name : clues.entries("/dev/shm")) {
    if (name.starts_with("jack")) return true;
  }
  return false;
}

bool soundOutputMayExist() {
  const SoundClues here{[](const char* name) {
                          const char* value = std::getenv(name);
                          // A std::string must not be built from the null that getenv gives for an
                          // unset variable.
                          return std::string(value ? value : "");
                        },
                        [](const std::string& path) { return access(path.c_str(), F_OK) == 0; },
                        [](const std::string& folder) {
                          std::vector<std::string> names;
                          // A folder that cannot be opened counts as empty.
                          if (DIR* dir = opendir(folder.c_str())) {
                            while (const dirent* entry = readdir(dir))
                              names.emplace_back(entry->d_name);
                            closedir(dir);
                          }
                          return names;
                        }};
  return soundOutputMayExist(here);
}

}  // namespace tarnwick::sdl
