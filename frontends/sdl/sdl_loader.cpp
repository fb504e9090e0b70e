// The SDL functions the game calls, each handing the call to SDL2's own once the library is
// loaded (dlopen): the program links this in place of SDL2.
#include "frontends/sdl/sdl_loader.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <mutex>

namespace tarnwick::sdl {

namespace {

// Defines SDL's functions under their own names and passes each call to the real library, opened
// on first need. A function's first call goes through sdlFunction to load, which runs dlopen once,
// and then looks its name up with dlsym; the result stays in a static of that function, so later
// calls go straight on. Where no real function is found, the call returns its fixed fallback
// value, and SDL_GetError gives the text kept in failure. The library handle and that text are
// shared by all of them and settled by the single load.
std::once_flag loading;
// Null before the first attempt and also after a failed one. It is set only in load and never
// closed, so the function pointers taken from it stay good until the program ends.
void* library = nullptr;
// Written only by the one load. SDL_GetError hands out a pointer into this string, so changing it
// later could leave a caller with a dangling pointer.
std::string failure;  // why the library could not be loaded

// Threads that arrive during the first attempt wait until it is over, and so see its outcome. A
// failed dlopen counts as done too: it is not tried again, and every later call finds the same
// null library and the same reason.
void load() {
  std::call_once(loading, [] {
    // RTLD_NOW resolves the library's symbols here, so one that cannot be resolved makes this call
    // fail, where the reason can be kept, and not some later SDL call. RTLD_LOCAL keeps SDL's
    // names out of the lookup for libraries loaded afterwards; dlsym still finds them through the
    // handle.
    library = dlopen(SdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      // dlerror clears its message when read, so it is read once and kept. Should it give null,
      // the library's name stands in, since adding a null pointer to a string is undefined.
      const char* why = dlerror();
      failure = std::string("SDL 2 cannot be loaded (") + (why ? why : SdlLibraryName) + ")";
    }
  });
}

// SDL's own function `name`, or nullptr when SDL cannot be loaded or lacks it.
void* sdlFunction(const char* name) {
  load();
  // The lookup must go through the handle, because this program defines the same names itself. A
  // null handle can mean the default search order, which could find the forwarding function and
  // have it call itself without end; hence the test before dlsym.
  return library == nullptr ? nullptr : dlsym(library, name);
}

}  // namespace

// whyNot is written only on failure and keeps its old content on success. Calling again is cheap
// and gives the same answer.
bool loadSdl(std::string& whyNot) {
  load();
  if (library == nullptr) whyNot = failure;
  return library != nullptr;
}

// Looks at the handle without calling load, so asking does not bring SDL in. False means either
// not tried yet or tried and failed.
bool sdlLoaded() { return library != nullptr; }

}  // namespace tarnwick::sdl

// Each function hands its call on, or returns `otherwise` without SDL.
#define TARNWICK_SDL_FORWARD(Return, name, parameters, arguments, otherwise)                       \
  extern "C" Return SDLCALL name parameters {                                                      \
    static const auto real = reinterpret_cast<decltype(&name)>(tarnwick::sdl::sdlFunction(#name)); \
    if (real == nullptr) return otherwise;                                                         \
    return real arguments;                                                                         \
  }

extern "C" const char* SDLCALL SDL_GetError(void) {
  // The static is set on the first call and kept, even when it is null. The cast takes its type
  // from SDL's own declaration, so the two cannot disagree. This lookup also runs the load, so
  // failure is already filled in when it is read below, even if this is the first SDL function
  // called.
  static const auto real =
      reinterpret_cast<decltype(&SDL_GetError)>(tarnwick::sdl::sdlFunction("SDL_GetError"));
  if (real == nullptr) return tarnwick::sdl::failure.c_str();
  return real();
}

// Start and stop.
TARNWICK_SDL_FORWARD(int, SDL_Init, (Uint32 flags), (flags), -1)
TARNWICK_SDL_FORWARD(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
TARNWICK_SDL_FORWARD(void, SDL_QuitSubSystem, (Uint32 flags), (flags), )
TARNWICK_SDL_FORWARD(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
TARNWICK_SDL_FORWARD(void, SDL_Quit, (void), (), )
TARNWICK_SDL_FORWARD(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value),
                     SDL_FALSE)
TARNWICK_SDL_FORWARD(void, SDL_LogSetOutputFunction,
                     (SDL_LogOutputFunction callback, void* userdata), (callback, userdata), )

// Sound.
TARNWICK_SDL_FORWARD(SDL_AudioDeviceID, SDL_OpenAudioDevice,
                     (const char* device, int iscapture, const SDL_AudioSpec* desired,
                      SDL_AudioSpec* obtained, int allowed_changes),
                     (device, iscapture, desired, obtained, allowed_changes), 0)
TARNWICK_SDL_FORWARD(void, SDL_PauseAudioDevice, (SDL_AudioDeviceID dev, int pause_on),
                     (dev, pause_on), )
TARNWICK_SDL_FORWARD(void, SDL_CloseAudioDevice, (SDL_AudioDeviceID dev), (dev), )

// The window.
TARNWICK_SDL_FORWARD(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)
TARNWICK_SDL_FORWARD(int, SDL_GetDisplayUsableBounds, (int displayIndex, SDL_Rect* rect),
                     (displayIndex, rect), -1)
TARNWICK_SDL_FORWARD(SDL_Window*, SDL_CreateWindow,
                     (const char* title, int x, int y, int w, int h, Uint32 flags),
                     (title, x, y, w, h, flags), nullptr)
TARNWICK_SDL_FORWARD(void, SDL_DestroyWindow, (SDL_Window * window), (window), )
TARNWICK_SDL_FORWARD(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)
TARNWICK_SDL_FORWARD(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window), nullptr)
TARNWICK_SDL_FORWARD(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags),
                     (window, flags), -1)
TARNWICK_SDL_FORWARD(void, SDL_SetWindowMinimumSize, (SDL_Window * window, int min_w, int min_h),
                     (window, min_w, min_h), )
TARNWICK_SDL_FORWARD(int, SDL_UpdateWindowSurface, (SDL_Window * window), (window), -1)
TARNWICK_SDL_FORWARD(int, SDL_UpdateWindowSurfaceRects,
                     (SDL_Window * window, const SDL_Rect* rects, int numrects),
                     (window, rects, numrects), -1)
TARNWICK_SDL_FORWARD(int, SDL_LockSurface, (SDL_Surface * surface), (surface), -1)
TARNWICK_SDL_FORWARD(void, SDL_UnlockSurface, (SDL_Surface * surface), (surface), )
TARNWICK_SDL_FORWARD(SDL_Surface*, SDL_CreateRGBSurfaceWithFormatFrom,
                     (void* pixels, int width, int height, int depth, int pitch, Uint32 format),
                     (pixels, width, height, depth, pitch, format), nullptr)
TARNWICK_SDL_FORWARD(void, SDL_FreeSurface, (SDL_Surface * surface), (surface), )
TARNWICK_SDL_FORWARD(void, SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon),
                     (window, icon), )
TARNWICK_SDL_FORWARD(int, SDL_ConvertPixels,
                     (int width, int height, Uint32 src_format, const void* src, int src_pitch,
                      Uint32 dst_format, void* dst, int dst_pitch),
                     (width, height, src_format, src, src_pitch, dst_format, dst, dst_pitch), -1)

// Events and text.
TARNWICK_SDL_FORWARD(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
TARNWICK_SDL_FORWARD(int, SDL_PushEvent, (SDL_Event * event), (event), -1)
TARNWICK_SDL_FORWARD(int, SDL_PeepEvents,
                     (SDL_Event * events, int numevents, SDL_eventaction action, Uint32 minType,
                      Uint32 maxType),
                     (events, numevents, action, minType, maxType), -1)
TARNWICK_SDL_FORWARD(int, SDL_WaitEvent, (SDL_Event * event), (event), 0)
TARNWICK_SDL_FORWARD(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout),
                     0)
TARNWICK_SDL_FORWARD(Uint8, SDL_EventState, (Uint32 type, int state), (type, state), 0)
TARNWICK_SDL_FORWARD(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info),
                     (window, info), SDL_FALSE)
TARNWICK_SDL_FORWARD(void, SDL_StartTextInput, (void), (), )
TARNWICK_SDL_FORWARD(void, SDL_StopTextInput, (void), (), )
TARNWICK_SDL_FORWARD(void, SDL_SetWindowTitle, (SDL_Window * window, const char* title),
                     (window, title), )
TARNWICK_SDL_FORWARD(void, SDL_free, (void* memory), (memory), )
TARNWICK_SDL_FORWARD(Uint32, SDL_GetTicks, (void), (), 0)

// Game controllers.
TARNWICK_SDL_FORWARD(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index),
                     (joystick_index), nullptr)
TARNWICK_SDL_FORWARD(void, SDL_GameControllerClose, (SDL_GameController * gamecontroller),
                     (gamecontroller), )
TARNWICK_SDL_FORWARD(SDL_Joystick*, SDL_GameControllerGetJoystick,
                     (SDL_GameController * gamecontroller), (gamecontroller), nullptr)
TARNWICK_SDL_FORWARD(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick * joystick), (joystick),
                     -1)
