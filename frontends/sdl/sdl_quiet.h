// Keeping SDL and the libraries below it from writing over the game's screen: SDL's log
// dropped, stderr muted while a device or a display opens.
#pragma once

namespace tarnwick::sdl {

// Sends SDL's log nowhere: the game says itself what went wrong, once, after it ends.
void dropSdlLog();

// Sends stderr to /dev/null for its lifetime (the sound and display libraries report a
// missing device or server on their own).
class StderrMuted {
 public:
  StderrMuted();
  ~StderrMuted();
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace tarnwick::sdl
