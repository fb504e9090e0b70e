// SDL's log and stderr kept off the screen.
#include "frontends/sdl/sdl_quiet.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tarnwick::sdl {

namespace {
// Closes two ways onto the terminal: SDL's log goes to a callback that does nothing, and stderr's
// descriptor points at /dev/null while a StderrMuted lives.
void ignoreLog(void*, int, SDL_LogPriority, const char*) {}
}  // namespace

void dropSdlLog() { SDL_LogSetOutputFunction(&ignoreLog, nullptr); }

StderrMuted::StderrMuted() {
  std::fflush(stderr);
  saved_ = dup(STDERR_FILENO);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

StderrMuted::~StderrMuted() {
  if (saved_ < 0) return;
  // Text still buffered from the muted time must go out before the old stderr is back.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}

}  // namespace tarnwick::sdl
