// Requests the SDL backend's tests make of the X server themselves, kept apart from the window
// layer's names, which Xlib's macros break.
#include <X11/Xlib.h>

#include <string>

// Destroys the X window Window of another client, as any client may.
bool DestroyX11Window(const std::string& Display, unsigned long Window) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return false;
  XDestroyWindow(dpy, Window);
  XCloseDisplay(dpy);  // flushes the request
  return true;
}

// Maps a window this process destroyed just before: the server refuses with BadWindow, and the
// process's error handler hears of it when the answer is read.
bool MakeRefusedX11Request(const std::string& Display) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return false;
  const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(dpy, window);
  XMapWindow(dpy, window);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return true;
}
