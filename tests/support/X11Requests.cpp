/*
 * Lets a test look at and act on an X display as a client separate from the program under test.
 * The free functions open a connection for the one call and close it before returning, while the
 * window classes and TX11Watcher keep theirs open, because a window lives only as long as the
 * connection that made it. Questions about foreign windows mostly go through TForeignQuery, which
 * swaps Xlib's process-wide error handler for one that ignores errors. The watcher's counts share
 * CountShown, which holds the server still while it asks. The clipboard functions are the two
 * sides of one exchange, a reader and an owner, so they need separate threads when they face each
 * other.
 */
#include "support/X11Requests.h"

#include "support/Xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// The program under test destroys its windows while we look at them: a window gone between the
// listing and the question is simply not shown.
int IgnoreErrors(::Display*, XErrorEvent*) { return 0; }

// A connection of our own that asks about another client's windows. Xlib's default handler ends
// the process on the BadWindow of a window closed since it was found; here the request just fails.
// The process's own handler (the program's, where it runs in the test) is back once the connection
// is closed.
class TForeignQuery {
 public:
  // FOld is null when the display does not open; the destructor then leaves the handler alone, as
  // it was never changed.
  explicit TForeignQuery(const std::string& Display)
      : FDisplay(XOpenDisplay(Display.c_str())), FOld(FDisplay ? XSetErrorHandler(IgnoreErrors) : nullptr) {}
  ~TForeignQuery() {
    if (!FDisplay) return;
    // Closing sends what is still queued and reads the remaining errors, so it must come before
    // the old handler returns. In the other order, a late BadWindow would reach the process's own
    // handler.
    XCloseDisplay(FDisplay);
    XSetErrorHandler(FOld);
  }
  // A copy would close the same connection twice and restore the handler twice.
  TForeignQuery(const TForeignQuery&) = delete;
  TForeignQuery& operator=(const TForeignQuery&) = delete;
  // The pointer is good only while this object lives, so callers keep the query in a named local
  // and test the pointer for null before their first request.
  operator ::Display*() const { return FDisplay; }

 private:
  ::Display* FDisplay;
  // Declared after FDisplay because its initializer reads FDisplay. Xlib has one handler per
  // process, so nested queries must end in reverse order for the first handler to come back.
  XErrorHandler FOld;
};

}  // namespace

// The root window's pixels are the screen's. (xwd reads a screen whose windows have colormaps of
// their own, as SDL's have, window by window, and pastes each window's whole rectangle: what shows
// through a shaped window's hole came back black.)
bool CaptureScreen(const std::string& Display, TXwdImage& Image, std::string& Error) {
  // Emptied first, so that a failed capture does not leave the previous picture behind.
  Image = TXwdImage();
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) {
    Error = "cannot open display " + Display;
    return false;
  }
  XWindowAttributes root;
  XImage* pixels = nullptr;
  // Only these two visual classes describe a pixel by red, green and blue masks, which PixelRgb
  // needs; a palette visual would give colour indexes instead.
  if (XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &root) && root.visual &&
      (root.visual->c_class == TrueColor || root.visual->c_class == DirectColor))
    pixels = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, static_cast<unsigned>(root.width),
                       static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
  if (pixels) {
    Image.Width = pixels->width;
    Image.Height = pixels->height;
    Image.Pixels.resize(static_cast<size_t>(Image.Width) * Image.Height);
    // XGetPixel hides the image's byte order and pixel size, and the masks come from the image
    // itself, so the stored values are 0xRRGGBB at any of the server's true-colour depths.
    for (int y = 0; y < Image.Height; ++y)
      for (int x = 0; x < Image.Width; ++x)
        Image.Pixels[static_cast<size_t>(y) * Image.Width + x] =
            PixelRgb(static_cast<uint32_t>(XGetPixel(pixels, x, y)), static_cast<uint32_t>(pixels->red_mask),
                     static_cast<uint32_t>(pixels->green_mask), static_cast<uint32_t>(pixels->blue_mask));
    XDestroyImage(pixels);
  } else {
    Error = "the screen of " + Display + " cannot be read";
  }
  XCloseDisplay(dpy);
  return pixels != nullptr;
}

namespace {

// Sends a client message of Type about Window to the window itself, or to the root window where
// a window manager listens with Mask; Fill sets the message's 32-bit fields.
template <class F>
bool SendClientMessage(const std::string& Display, unsigned long Window, bool ToRoot, const char* Type, long Mask,
                       F&& Fill) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = Window;
  event.xclient.message_type = XInternAtom(dpy, Type, False);
  // Format 32 means five fields held in longs, whatever the width of a long; event was zeroed, so
  // fields that Fill leaves alone go out as 0.
  event.xclient.format = 32;
  Fill(dpy, event.xclient.data.l);
  // With an empty mask the event goes to the client that created the window. XSendEvent only
  // queues it; query's destructor sends it on return. True means that it was queued, not that
  // anyone acted on it.
  return XSendEvent(dpy, ToRoot ? DefaultRootWindow(dpy) : Window, False, Mask, &event) != 0;
}

long AtomOf(::Display* Dpy, const char* Name) { return static_cast<long>(XInternAtom(Dpy, Name, False)); }

}  // namespace

// The message asks and does not force: the window's owner may still put up a question or stay
// open, so a caller has to wait for the outcome it expects.
bool RequestClose(const std::string& Display, unsigned long Window) {
  return SendClientMessage(Display, Window, false, "WM_PROTOCOLS", NoEventMask, [](::Display* Dpy, long* Data) {
    Data[0] = AtomOf(Dpy, "WM_DELETE_WINDOW");
    Data[1] = CurrentTime;
  });
}

// The message goes to the root with the substructure masks because a window manager selects those
// events there. Without a window manager nothing happens, though the result is still true.
bool RequestMaximize(const std::string& Display, unsigned long Window) {
  return SendClientMessage(Display, Window, true, "_NET_WM_STATE", SubstructureRedirectMask | SubstructureNotifyMask,
                           [](::Display* Dpy, long* Data) {
                             Data[0] = 1;  // add
                             // One message can carry two states, so both directions change
                             // together instead of passing through a half-maximised size.
                             Data[1] = AtomOf(Dpy, "_NET_WM_STATE_MAXIMIZED_VERT");
                             Data[2] = AtomOf(Dpy, "_NET_WM_STATE_MAXIMIZED_HORZ");
                             Data[3] = 1;  // asked by the user
                           });
}

// Limits is written only when the result is true. A 0 in it stands for a limit the window does not
// set.
bool SizeHints(const std::string& Display, unsigned long Window, long Limits[4]) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return false;
  XSizeHints hints{};
  long supplied = 0;
  const bool read = XGetWMNormalHints(dpy, Window, &hints, &supplied) != 0;
  if (!read) return false;
  // The flags tell which fields the window filled in; the others carry no meaning and must not be
  // reported as limits.
  const bool hasMin = hints.flags & PMinSize, hasMax = hints.flags & PMaxSize;
  Limits[0] = hasMin ? hints.min_width : 0;
  Limits[1] = hasMin ? hints.min_height : 0;
  Limits[2] = hasMax ? hints.max_width : 0;
  Limits[3] = hasMax ? hints.max_height : 0;
  return true;
}

// Converts the selection into a property on a window of our own, waits for the owner's
// notification, then reads the property. Bytes keeps its old content when there is no owner, the
// owner refuses or the time runs out.
bool ReadClipboardTarget(const std::string& Display, const std::string& Target, std::string& Bytes, int TimeoutMs) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return false;
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False), target = XInternAtom(dpy, Target.c_str(), False);
  const Atom property = XInternAtom(dpy, "ZEPHSE_TEST_CLIPBOARD", False);
  // Never mapped: it only receives the answer and holds the property.
  const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  bool read = false;
  // With no owner the request could only be refused, so it is not made.
  if (XGetSelectionOwner(dpy, clipboard) != None) {
    XConvertSelection(dpy, clipboard, target, property, window, CurrentTime);
    XFlush(dpy);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (bool answered = false; !answered && std::chrono::steady_clock::now() < deadline;) {
      XEvent event;
      // Xlib's own queue is checked before poll, since an event already read from the socket would
      // not wake poll. The 10 ms limit brings the loop back to its deadline even when the
      // connection stays silent.
      if (!XCheckTypedWindowEvent(dpy, window, SelectionNotify, &event)) {
        pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
        poll(&fd, 1, 10);
        continue;
      }
      answered = true;
      // The owner answers with no property when it cannot supply this target.
      if (event.xselection.property == None) break;
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      // The length counts 32-bit units, so up to 64 MiB is read in one go. True deletes the
      // property once it has been read to its end.
      if (XGetWindowProperty(dpy, window, property, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count, &after,
                             &data) == Success) {
        Bytes.clear();
        // Text and other byte data arrive in format 8. A list of atoms, as TARGETS gives, becomes
        // one name a line: "TARGETS\nUTF8_STRING\n" from ServeX11Clipboard. Any other form leaves
        // Bytes empty and the result false.
        if (format == 8) {
          Bytes.assign(reinterpret_cast<const char*>(data), count);
          read = true;
        } else if (format == 32 && type == XA_ATOM) {
          // Xlib hands out format 32 items as longs, the size of Atom, so the data can be indexed
          // as atoms even where a long has 64 bits.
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

bool ReadClipboard(const std::string& Display, std::string& Text, int TimeoutMs) {
  return ReadClipboardTarget(Display, "UTF8_STRING", Text, TimeoutMs);
}

// Text, Stop and Owned are used by reference until the function returns, so they must outlive the
// thread that runs it. When the display cannot be opened, it returns without touching Owned.
void ServeX11Clipboard(const std::string& Display, const std::string& Text, std::atomic<bool>& Stop,
                       std::atomic<bool>& Owned) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return;
  const Atom clipboard = XInternAtom(dpy, "CLIPBOARD", False), targets = XInternAtom(dpy, "TARGETS", False);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(dpy, clipboard, window, CurrentTime);
  XSync(dpy, False);
  // Asked back from the server, because the request to take a selection reports no failure of its
  // own.
  Owned = XGetSelectionOwner(dpy, clipboard) == window;
  while (!Stop) {
    XEvent event;
    // SelectionRequest reaches the owner without being selected for. Between events the wait is at
    // most 10 ms, which bounds how long Stop goes unnoticed.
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
    // Older clients may name no property; by convention the target's name then serves as the
    // property.
    answer.property = request.property == None ? request.target : request.property;
    if (request.target == targets) {
      // The list names TARGETS itself as well as the text, so a reader can learn what is offered
      // before asking for it.
      const Atom offered[] = {targets, utf8};
      XChangeProperty(dpy, request.requestor, answer.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered), 2);
    } else if (request.target == utf8) {
      XChangeProperty(dpy, request.requestor, answer.property, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(Text.data()), static_cast<int>(Text.size()));
    } else {
      // No property in the answer is the refusal that ReadClipboardTarget checks for; staying
      // silent would make the reader wait out its time limit.
      answer.property = None;
    }
    // Sent after the property is written, since the reader fetches the property as soon as this
    // event arrives.
    XSendEvent(dpy, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
    XFlush(dpy);
  }
  XDestroyWindow(dpy, window);
  XCloseDisplay(dpy);
}

bool DestroyX11Window(const std::string& Display, unsigned long Window) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return false;
  // Only queued here and sent when query closes, where the error of a window already gone is
  // ignored too. The result therefore says that the display opened, not that the window existed.
  XDestroyWindow(dpy, Window);
  return true;
}

// The connection is opened directly, as TForeignQuery would swallow the very error that is wanted.
bool MakeRefusedX11Request(const std::string& Display) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return false;
  const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(dpy, window);
  XMapWindow(dpy, window);
  // Waits until the server has answered everything, so the error handler has run before this
  // function returns.
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return true;
}

unsigned long TransientFor(const std::string& Display, unsigned long Window) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return 0;
  ::Window owner = None;
  // A failed request, a missing hint and a window that is gone all end as None, which is 0.
  if (!XGetTransientForHint(dpy, Window, &owner)) owner = None;
  return owner;
}

namespace {

::Window FindByName(::Display* Dpy, ::Window W, const std::string& Name, int Depth) {
  char* name = nullptr;
  // The window itself is compared before its children, with an exact match. One with another name
  // is still searched below, since a frame may bear a name of its own.
  if (XFetchName(Dpy, W, &name) && name) {
    const bool found = Name == name;
    XFree(name);
    if (found) return W;
  }
  ::Window root = None, parent = None, *children = nullptr, found = None;
  unsigned int count = 0;
  // The root is depth 0, so windows up to four levels below it are looked at. Siblings are taken
  // bottom first and the first match ends the search.
  if (Depth < 4 && XQueryTree(Dpy, W, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && found == None; ++i) found = FindByName(Dpy, children[i], Name, Depth + 1);
    if (children) XFree(children);
  }
  return found;
}

}  // namespace

unsigned long FindX11WindowByName(const std::string& Display, const std::string& Name) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  return dpy ? FindByName(dpy, DefaultRootWindow(dpy), Name, 0) : 0;
}

bool HasNetWmState(const std::string& Display, unsigned long Window, const std::string& State) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return false;
  const Atom wanted = XInternAtom(dpy, State.c_str(), False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  // Reads up to 64 atoms without deleting the property. A missing property still counts as Success
  // but with no items, so the result stays false.
  if (XGetWindowProperty(dpy, Window, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wanted;
  }
  if (data) XFree(data);
  return found;
}

int StackingIndex(const std::string& Display, unsigned long Window) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return -1;
  // Up from Window to the root's child that holds it.
  ::Window top = Window, root = None, parent = None, *children = nullptr;
  unsigned int count = 0;
  // For a client inside a frame, the first pass moves top to the frame and the second finds the
  // root as its parent and stops. A window that vanished makes the query fail and gives -1.
  for (;;) {
    if (!XQueryTree(dpy, top, &root, &parent, &children, &count)) {
      return -1;
    }
    if (children) XFree(children);
    if (parent == root || parent == None) break;
    top = parent;
  }
  // The index counts all the root's children, unmapped ones too, so it serves to compare two
  // windows rather than to count those shown. The root itself is not in the list and keeps -1.
  int index = -1;
  if (XQueryTree(dpy, root, &root, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count; ++i)
      if (children[i] == top) index = static_cast<int>(i);
    if (children) XFree(children);
  }
  return index;
}

bool WindowGeometry(const std::string& Display, unsigned long Window, long Geometry[4]) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return false;
  XWindowAttributes attributes;
  int x = 0, y = 0;
  ::Window child = None;
  // The attributes give a position relative to the parent, which is the frame once a window
  // manager has taken the window. Translating the window's own origin to the root gives the place
  // on the screen: a client at 1,20 in a frame at 100,100 comes out as 101,120.
  const bool read = XGetWindowAttributes(dpy, Window, &attributes) &&
                    XTranslateCoordinates(dpy, Window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  if (read) {
    Geometry[0] = x;
    Geometry[1] = y;
    Geometry[2] = attributes.width;
    Geometry[3] = attributes.height;
  }
  return read;
}

bool FrameExtents(const std::string& Display, unsigned long Window, long Extents[4]) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Success alone is not enough, as an absent property also succeeds, with type None. The four
  // values are copied only when type, format and count all match; otherwise Extents is untouched.
  const bool found = XGetWindowProperty(dpy, Window, XInternAtom(dpy, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                                        XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
                     type == XA_CARDINAL && format == 32 && count == 4;
  if (found)
    for (int i = 0; i < 4; ++i) Extents[i] = reinterpret_cast<const long*>(data)[i];
  if (data) XFree(data);
  return found;
}

// When the display cannot be opened, FWindow stays 0 and IsOpen tells the caller.
TX11ForeignWindow::TX11ForeignWindow(const std::string& Display, int X, int Y, int Width, int Height,
                                     bool FullScreen, bool Desktop)
    : FDisplay(XOpenDisplay(Display.c_str())) {
  auto* dpy = static_cast<::Display*>(FDisplay);
  if (!dpy) return;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(dpy, DefaultScreen(dpy));
  FWindow = XCreateWindow(dpy, DefaultRootWindow(dpy), X, Y, unsigned(Width), unsigned(Height), 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel, &attributes);
  // The state and type are set before the window is mapped, because a window manager reads them
  // when it first meets the window.
  if (FullScreen) {
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(dpy, FWindow, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&state), 1);
  }
  if (Desktop) {
    const Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(dpy, FWindow, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
  }
  XMapWindow(dpy, FWindow);
  // After this the server has handled the whole set-up, so another connection can find the window
  // at once.
  XSync(dpy, False);
}

TX11ForeignWindow::~TX11ForeignWindow() {
  if (FDisplay) XCloseDisplay(static_cast<::Display*>(FDisplay));  // the window goes with it
}

// Only the root's property changes: the window is neither raised nor given the input focus. A
// running window manager may overwrite the value at its next change of focus.
void TX11ForeignWindow::Activate() {
  auto* dpy = static_cast<::Display*>(FDisplay);
  if (!dpy) return;
  const ::Window window = FWindow;
  XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&window), 1);
  XSync(dpy, False);
}

bool ClearActiveWindow(const std::string& Display) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  if (!dpy) return false;
  XDeleteProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False));
  // Waits for the server, so that a reader on another connection no longer finds the property once
  // this returns.
  XSync(dpy, False);
  return true;
}

int ShownCursorRowsBelowHotSpot(const std::string& Display) {
  const TForeignQuery query(Display);
  ::Display* dpy = query;
  int event = 0, error = 0;
  // event and error are filled only because the call demands them; the result that counts is
  // whether the server has the extension.
  if (!dpy || !XFixesQueryExtension(dpy, &event, &error)) return -1;
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return -1;
  int rows = 0;
  // Each pixel has its alpha in the top byte, and any alpha above 0 counts as visible. The last
  // such row decides: with the hot spot at row 3 and the last visible row 18, the result is 18 + 1
  // - 3 = 16. A cursor that ends above its hot spot gives 0.
  for (int y = 0; y < int(image->height); ++y)
    for (int x = 0; x < int(image->width); ++x)
      if (image->pixels[size_t(y) * image->width + size_t(x)] & 0xFF000000ul) rows = std::max(0, y + 1 - int(image->yhot));
  XFree(image);
  return rows;
}

TX11Watcher::TX11Watcher(const std::string& Display) : FDisplay(XOpenDisplay(Display.c_str())) {
  // Windows may close at any moment while the watcher asks about them. The handler is process-wide
  // and is set here once instead of around each question.
  if (FDisplay) XSetErrorHandler(IgnoreErrors);
}

TX11Watcher::~TX11Watcher() {
  if (FDisplay) XCloseDisplay(static_cast<::Display*>(FDisplay));
}

namespace {

// Runs Counts (root, window, its attributes) over the root window's viewable children, bottom
// first; how many it counted. -1 when the server does not answer.
template <class F>
int CountShown(::Display* Dpy, F Counts) {
  if (!Dpy) return -1;
  // The other clients wait meanwhile: a window manager reparenting a window between the listing
  // and the questions would have it answer for its new parent (its place in the frame taken for
  // a place on the screen), and a window unmapped between them would show what lay below it.
  XGrabServer(Dpy);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Stays -1 unless the list arrives, which keeps "no answer" apart from "no windows".
  int counted = -1;
  if (XQueryTree(Dpy, DefaultRootWindow(Dpy), &root, &parent, &children, &count)) {
    counted = 0;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(Dpy, children[i], &attributes) && attributes.map_state == IsViewable)
        counted += Counts(root, children[i], attributes) ? 1 : 0;
    }
  }
  if (children) XFree(children);
  XUngrabServer(Dpy);
  // Without the flush the ungrab would stay in Xlib's buffer, and the other clients would hang
  // until this connection's next request.
  XFlush(Dpy);
  return counted;
}

}  // namespace

int TX11Watcher::ShownWindows() {
  return CountShown(static_cast<::Display*>(FDisplay), [](Window, Window, const XWindowAttributes&) { return true; });
}

// These windows are children of the root, so their positions are already screen coordinates. The
// right and bottom edges are exclusive: a window at x 10 with width 120 covers 10 to 129.
int TX11Watcher::ShownWindowsAt(long X, long Y) {
  return CountShown(static_cast<::Display*>(FDisplay), [X, Y](Window, Window, const XWindowAttributes& a) {
    return X >= a.x && X < a.x + a.width && Y >= a.y && Y < a.y + a.height;
  });
}

namespace {

// The name and class of Window, or of the first window below it that has them (a window
// manager's frame holds the client's window a level or two down).
std::string ClientName(::Display* Dpy, Window W, int Depth = 0) {
  XClassHint hint{};
  char* name = nullptr;
  const bool hasClass = XGetClassHint(Dpy, W, &hint) != 0;
  XFetchName(Dpy, W, &name);
  std::string described;
  // Either a class or a name is enough to describe a window; the missing one is left blank.
  if (hasClass || name) {
    described = std::string("\"") + (name ? name : "") + "\" class " + (hint.res_name ? hint.res_name : "") + "/" +
                (hint.res_class ? hint.res_class : "") + " window " + std::to_string(W);
  }
  if (name) XFree(name);
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  // Depth 3 is the last level examined. Each level climbed back adds "frame of ", so a client two
  // levels down starts with it twice.
  if (!described.empty() || Depth > 2) return described;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(Dpy, W, &root, &parent, &children, &count)) return {};
  for (unsigned int i = 0; i < count && described.empty(); ++i) {
    described = ClientName(Dpy, children[i], Depth + 1);
    if (!described.empty()) described = "frame of " + described;
  }
  if (children) XFree(children);
  return described;
}

}  // namespace

int TX11Watcher::BlackWindows(std::string* Described) {
  auto* dpy = static_cast<::Display*>(FDisplay);
  return CountShown(dpy, [dpy, Described](Window root, Window shown, const XWindowAttributes& a) {
    // Windows under 16 pixels on a side are left out of the count.
    if (a.width < 16 || a.height < 16) return false;
    // Read from the screen (the root window): what a user sees there.
    const int x = std::max(0, a.x + a.width / 4), y = std::max(0, a.y + a.height / 4);
    XWindowAttributes r;
    XGetWindowAttributes(dpy, root, &r);
    // The area is cut to the screen, because the server refuses a rectangle that reaches outside
    // the root. A window of 400x300 at 100,50 is read at 200,125 with size 200x150.
    const int w = std::min(a.width / 2, r.width - x), h = std::min(a.height / 2, r.height - y);
    if (w <= 0 || h <= 0) return false;
    XImage* image = XGetImage(dpy, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return false;
    // The first pixel with any colour ends both loops. The mask keeps the low 24 bits, so whatever
    // the top byte holds does not count as colour.
    bool dark = true;
    for (int py = 0; py < h && dark; ++py)
      for (int px = 0; px < w && dark; ++px) dark = (XGetPixel(image, px, py) & 0xFFFFFF) == 0;
    XDestroyImage(image);
    if (dark && Described)
      *Described += std::to_string(a.width) + "x" + std::to_string(a.height) + "+" + std::to_string(a.x) + "+" +
                    std::to_string(a.y) + " window " + std::to_string(shown) + ": " + ClientName(dpy, shown) + "\n";
    return dark;
  });
}

TX11ProgramWindow::TX11ProgramWindow(const std::string& Display, const std::string& Class, long ProcessId) {
  ::Display* dpy = XOpenDisplay(Display.c_str());
  if (!dpy) return;
  FDisplay = dpy;
  const ::Window window =
      XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 120, 80, 0, 0, WhitePixel(dpy, DefaultScreen(dpy)));
  FWindow = window;
  // XClassHint wants writable strings, hence the copy. Both its members point into this one
  // buffer, which only has to last until XSetClassHint returns.
  std::string name = Class;
  XClassHint hint{name.data(), name.data()};
  XSetClassHint(dpy, window, &hint);
  // Format 32 properties are passed as longs, so the process id is widened before its address is
  // taken.
  const unsigned long pid = static_cast<unsigned long>(ProcessId);
  XChangeProperty(dpy, window, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[256] = "";
  // The last byte of the zeroed array is kept out of reach, so the name ends in a null even when
  // it is cut short.
  gethostname(host, sizeof host - 1);
  XTextProperty machine{};
  char* hostName = host;
  if (XStringListToTextProperty(&hostName, 1, &machine)) {
    XSetWMClientMachine(dpy, window, &machine);
    XFree(machine.value);
  }
  // Mapped last, so that the class, process and host are already there when a window manager or
  // the program under test first sees the window.
  XMapWindow(dpy, window);
  XSync(dpy, False);
}

TX11ProgramWindow::~TX11ProgramWindow() {
  if (FDisplay) XCloseDisplay(static_cast<::Display*>(FDisplay));
}

bool TX11ProgramWindow::Shown() {
  auto* dpy = static_cast<::Display*>(FDisplay);
  XWindowAttributes attributes;
  // IsViewable needs the parents mapped as well, so a window in a frame that is not yet shown does
  // not count.
  return dpy && XGetWindowAttributes(dpy, FWindow, &attributes) && attributes.map_state == IsViewable;
}
