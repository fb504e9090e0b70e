// SDL2 loaded at run time, when the game first needs it (the sound device or the window),
// so that a start that needs neither maps none of SDL's libraries.
#pragma once

#include <string>

namespace tarnwick::sdl {

// The library the game loads.
inline constexpr const char* SdlLibraryName = "libSDL2-2.0.so.0";

// Loads SDL2 unless it is loaded already; false, with the reason, when it cannot be. Every
// SDL function the game calls loads it too (and, when it cannot, fails as SDL would:
// SDL_Init returns -1 and SDL_GetError says why).
bool loadSdl(std::string& whyNot);

// Whether SDL2 is loaded (no attempt is made).
bool sdlLoaded();

}  // namespace tarnwick::sdl
