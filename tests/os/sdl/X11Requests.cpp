// Requests the SDL backend's tests make of the X server themselves, kept apart from the window
// layer's names, which Xlib's macros break.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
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

// The clipboard's Target as another program reads it: its bytes, or for "TARGETS" the names it
// offers, one a line. Blocks until the owner answers or TimeoutMs pass: call it away from the
// thread that must answer.
bool ReadX11Clipboard(const std::string& Display, const std::string& Target, std::string& Bytes, int TimeoutMs) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return false;
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False), target = XInternAtom(dpy, Target.c_str(), False);
  const Atom property = XInternAtom(dpy, "ZEPHSE_TEST_CLIPBOARD", False);
  const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  bool read = false;
  if (XGetSelectionOwner(dpy, clipboard) != None) {
    XConvertSelection(dpy, clipboard, target, property, window, CurrentTime);
    XFlush(dpy);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (bool answered = false; !answered && std::chrono::steady_clock::now() < deadline;) {
      XEvent event;
      if (!XCheckTypedWindowEvent(dpy, window, SelectionNotify, &event)) {
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, 10);
        continue;
      }
      answered = true;
      if (event.xselection.property == None) break;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success) {
        Bytes.clear();
        if (format == 8) {
          Bytes.assign(reinterpret_cast<const char*>(data), count);
          read = true;
        } else if (format == 32 && type == XA_ATOM) {
          for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(dpy, reinterpret_cast<const Atom*>(data)[i]);
            Bytes += std::string(name ? name : "") + "\n";
            if (name) XFree(name);
          }
          read = true;
        }
      }
      if (data) XFree(data);
    }
  }
  XDestroyWindow(dpy, window);
  XCloseDisplay(dpy);
  return read;
}

// Owns the clipboard with Text (UTF-8) as a text editor does, answering requests for it until
// Stop is set; Owned is set once the clipboard is taken. Run it on a thread of its own.
void ServeX11Clipboard(const std::string& Display, const std::string& Text, std::atomic<bool>& Stop,
                       std::atomic<bool>& Owned) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return;
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False), targets = XInternAtom(dpy, "TARGETS", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, clipboard, window, CurrentTime);
  XSync(dpy, False);
  Owned = XGetSelectionOwner(dpy, clipboard) == window;
  while (!Stop) {
    XEvent event;
    if (!XCheckTypedWindowEvent(dpy, window, SelectionRequest, &event)) {
      pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
      poll(&fd, 1, 10);
      continue;
    }
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XSelectionEvent answer{};
    answer.type = SelectionNotify;
    answer.requestor = request.requestor;
    answer.selection = request.selection;
    answer.target = request.target;
    answer.time = request.time;
    answer.property = request.property == None ? request.target : request.property;
    if (request.target == targets) {
      const Atom offered[] = {targets, utf8};
      XChangeProperty(dpy, request.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
    } else if (request.target == utf8) {
      XChangeProperty(dpy, request.requestor, answer.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(Text.size()));
    } else {
      answer.property = None;
    }
    XSendEvent(dpy, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
    XFlush(dpy);
  }
  XDestroyWindow(dpy, window);
  XCloseDisplay(dpy);
}
