// What the X11 window tests and the window meter ask of a real X server: the game's window
// found by its title, whether it shows a picture yet, and the requests about a window that
// has gone left to fail quietly.
#pragma once

#if TARNWICK_HAVE_XLIB

#include <X11/Xlib.h>

namespace tarnwick::testing {

// The first window under `root` whose name starts with `title`, or 0. The title goes on
// with a watched replay's pace: "Tarnwick - replay x1".
Window findWindow(Display* display, Window root, const char* title);

// Whether `window` is on the screen and shows a pixel that is not black (the game drew).
bool showsSomething(Display* display, Window window);

// An X error handler that ignores the error: a window that is gone must not end the caller.
int ignoreXErrors(Display*, XErrorEvent*);

}  // namespace tarnwick::testing

#endif
