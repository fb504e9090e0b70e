// The X11 window destroyed from outside: its DestroyNotify event, and Xlib's errors about it.
#include "frontends/sdl/x11_window_watch.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>

namespace tarnwick::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The X error codes of a request about a window, or a drawable, that no longer exists.
constexpr int BadWindowCode = 3, BadDrawableCode = 9;

// Xlib's error handler takes no data of its own: the one watch at work, for it to ask.
std::atomic<X11WindowWatch*> activeWatch{nullptr};
std::atomic<XErrorHandler> handedOn{nullptr};

int onXError(Display* display, XErrorEvent* error) {
  X11WindowWatch* watch = activeWatch.load();
  if (watch != nullptr && watch->takeError(error->error_code, error->resourceid)) return 0;
  // Anything else as before: Xlib's default handler says what failed and ends the program.
  if (const auto previous = handedOn.load()) return previous(display, error);
  return 0;
}

using SetErrorHandler = XErrorHandler (*)(XErrorHandler);

SetErrorHandler setErrorHandler(void* library) {
  return reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
}

}  // namespace

X11WindowWatch::X11WindowWatch() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0' || activeWatch.load() != nullptr) return;
  // The libX11 that SDL uses, loaded here first: SDL's video keeps the handler it finds.
  library_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (library_ == nullptr) return;
  const SetErrorHandler set = setErrorHandler(library_);
  if (set == nullptr) {
    dlclose(library_);
    library_ = nullptr;
    return;
  }
  activeWatch.store(this);
  handedOn.store(set(onXError));
  installed_ = true;
}

X11WindowWatch::~X11WindowWatch() {
  if (!installed_) return;
  const SetErrorHandler set = setErrorHandler(library_);
  // Put back what came before, unless something installed since is still at work.
  const XErrorHandler current = set(handedOn.load());
  if (current != onXError) set(current);
  activeWatch.store(nullptr);
  dlclose(library_);
}

void X11WindowWatch::watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!installed_ || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11)
    return;
  window_.store(static_cast<unsigned long>(info.info.x11.window));
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11WindowWatch::destroys(const SDL_Event& event) const {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify && window_.load() != 0 &&
         x.xdestroywindow.window == static_cast<Window>(window_.load());
}

bool X11WindowWatch::takeError(int errorCode, unsigned long resource) {
  const unsigned long window = window_.load();
  if (window == 0 || resource != window) return false;
  if (errorCode == BadWindowCode || errorCode == BadDrawableCode) gone_.store(true);
  // Once the window is gone, every request about it fails: none of that is news.
  return gone_.load();
}

#else  // an SDL without X11: no X window to watch

X11WindowWatch::X11WindowWatch() = default;
X11WindowWatch::~X11WindowWatch() = default;
void X11WindowWatch::watch(SDL_Window*) {}
bool X11WindowWatch::destroys(const SDL_Event&) const { return false; }
bool X11WindowWatch::takeError(int, unsigned long) { return false; }

#endif

}  // namespace tarnwick::sdl
