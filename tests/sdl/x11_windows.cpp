/*
 * Searches the window tree by title and samples a window's pixels, taking a failed request as not
 * found or dark; this needs ignoreXErrors installed first, since Xlib's default handler ends the
 * process.
 */
#include "sdl/x11_windows.h"

#if TARNWICK_HAVE_XLIB

#include <X11/Xutil.h>

#include <cstring>

namespace tarnwick::testing {

Window findWindow(Display* display, Window root, const char* title) {
  Window parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name != nullptr) {
      if (std::strncmp(name, title, std::strlen(title)) == 0) found = children[i];
      XFree(name);
    }
    // A window's own name is tested before its descendants, and the first match ends the loops at
    // every level.
    if (found == 0) found = findWindow(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool showsSomething(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return false;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  bool lit = false;
  // The mask drops the bits above 24-bit colour, so 0xFF000000 counts as black; odd rows are
  // skipped, so a picture only there goes unseen.
  for (int y = 0; y < image->height && !lit; y += 2)
    for (int x = 0; x < image->width && !lit; ++x) lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace tarnwick::testing

#endif
