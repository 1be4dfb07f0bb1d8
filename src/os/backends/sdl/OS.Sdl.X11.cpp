#include "os/backends/sdl/OS.Sdl.X11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>

// The output buffer of a Display, for ConnectionQuiet; after the library headers, as it makes
// min and max macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

std::atomic<void (*)(const std::string&)> GRefused{nullptr};
std::atomic<void (*)()> GLost{nullptr};

std::string Hex(unsigned long Value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", Value);
  return text;
}

// Called by Xlib with the error of a request sent earlier, when its answer is read. Xlib's own
// handler would end the process; a refused request (typically one for a window that another
// connection destroyed meanwhile) costs nothing we could not go on without.
int OnError(Display* Connection, XErrorEvent* Error) {
  char text[256] = "";
  XGetErrorText(Connection, Error->error_code, text, sizeof text);
  const std::string code = std::to_string(Error->request_code);
  std::string line = std::string("X error ") + text + " in request " + code + "." + std::to_string(Error->minor_code);
  if (Error->request_code < 128) {  // a core request: Xlib knows its name
    char name[128] = "";
    XGetErrorDatabaseText(Connection, "XRequest", code.c_str(), "", name, sizeof name);
    if (*name) line += std::string(" (") + name + ")";
  }
  line += " for resource " + Hex(Error->resourceid) + ", serial " + std::to_string(Error->serial);
  if (auto* refused = GRefused.load())
    refused(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
  return 0;
}

// The connection is gone: nothing more can be shown, and Xlib ends the process if this returns.
// The program saves what it can first; a second loss while it does ends at once.
int OnIOError(Display*) {
  static std::atomic<bool> entered{false};
  if (!entered.exchange(true)) {
    if (auto* lost = GLost.load())
      lost();
    else
      std::fprintf(stderr, "the connection to the X server was lost\n");
  }
  _exit(1);  // no exit handlers: they would talk to the lost display again
}

}  // namespace

namespace SdlX11 {

void* DisplayOf(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

int ConnectionFd(void* Display) { return Display ? ConnectionNumber(static_cast<::Display*>(Display)) : -1; }

bool ConnectionQuiet(void* Display) {
  auto* dpy = static_cast<::Display*>(Display);
  return XQLength(dpy) == 0 && dpy->bufptr == dpy->buffer;
}

bool HasWindowManager(void* Display) {
  auto* dpy = static_cast<::Display*>(Display);
  if (!dpy) return true;  // not ours to judge
  const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                        &count, &after, &data) == Success &&
                     type == XA_WINDOW && count == 1;
  if (data) XFree(data);
  return found;
}

std::vector<long> ClientProcesses(void* Display, const std::string& Class) {
  std::vector<long> pids;
  auto* dpy = static_cast<::Display*>(Display);
  if (!dpy || Class.empty()) return pids;
  const ::Window root = DefaultRootWindow(dpy);
  // Read with the server held, so that no window goes between the list and the questions.
  XGrabServer(dpy);
  std::vector<::Window> clients;
  // A window manager lists its clients (the root's children are its frames then); without one
  // the root's children are the clients.
  const Atom list = XInternAtom(dpy, "_NET_CLIENT_LIST", True);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (list != None && XGetWindowProperty(dpy, root, list, 0, 65536, False, XA_WINDOW, &type, &format, &count, &after,
                                         &data) == Success &&
      type == XA_WINDOW && format == 32 && data)
    clients.assign(reinterpret_cast<::Window*>(data), reinterpret_cast<::Window*>(data) + count);
  if (data) XFree(data);
  if (clients.empty()) {
    ::Window parent = 0, rootReturn = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &n) && children) clients.assign(children, children + n);
    if (children) XFree(children);
  }
  char host[256] = "";
  gethostname(host, sizeof host - 1);
  const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
  for (const ::Window client : clients) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, client, &hint)) continue;
    const bool named = (hint.res_name && Class == hint.res_name) || (hint.res_class && Class == hint.res_class);
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    if (!named || pidAtom == None) continue;
    // A process id means something only on the machine that the window says it runs on.
    XTextProperty machine{};
    if (XGetWMClientMachine(dpy, client, &machine)) {
      const bool here = machine.value && std::string(reinterpret_cast<const char*>(machine.value)) == host;
      if (machine.value) XFree(machine.value);
      if (!here) continue;
    }
    data = nullptr;
    if (XGetWindowProperty(dpy, client, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data)
      pids.push_back(static_cast<long>(*reinterpret_cast<unsigned long*>(data)));
    if (data) XFree(data);
  }
  XUngrabServer(dpy);
  XFlush(dpy);
  return pids;
}

bool FocusIsNowhere(void* Display) {
  auto* dpy = static_cast<::Display*>(Display);
  if (!dpy) return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(dpy, &focus, &revert);
  return focus == None || focus == PointerRoot;
}

bool PlaceInsideFrame(SDL_Window* Window, int X, int Y) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  ::Display* dpy = info.info.x11.display;
  const ::Window window = info.info.x11.window;
  const Atom extents = XInternAtom(dpy, "_NET_FRAME_EXTENTS", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  long frame[4] = {};  // left, right, top, bottom
  bool known = false;
  // The manager answers at once when it supports the request; one that does not costs this wait.
  for (int attempt = 0; attempt < 20 && !known; ++attempt) {
    if (attempt) usleep(5000);
    XSync(dpy, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    known = XGetWindowProperty(dpy, window, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            type == XA_CARDINAL && format == 32 && count == 4;
    if (known)
      for (int i = 0; i < 4; ++i) frame[i] = reinterpret_cast<const long*>(data)[i];
    if (data) XFree(data);
  }
  if (!known || (frame[0] == 0 && frame[2] == 0)) return false;
  XMoveWindow(dpy, window, X - static_cast<int>(frame[0]), Y - static_cast<int>(frame[2]));
  return true;
}

namespace {
// Rgb (0xRRGGBB) as a pixel of the visual (TrueColor): each channel into its place.
unsigned long VisualPixel(const Visual* V, unsigned Rgb) {
  auto channel = [](unsigned Value, unsigned long Mask) {
    if (!Mask) return 0UL;
    int shift = 0;
    while (!(Mask >> shift & 1)) ++shift;
    int bits = 0;
    while (Mask >> (shift + bits) & 1) ++bits;
    return (static_cast<unsigned long>(Value) >> (8 - std::min(bits, 8))) << shift & Mask;
  };
  return channel(Rgb >> 16 & 0xFF, V->red_mask) | channel(Rgb >> 8 & 0xFF, V->green_mask) |
         channel(Rgb & 0xFF, V->blue_mask);
}
}  // namespace

void SetBackground(SDL_Window* Window, bool Set, unsigned Rgb) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* dpy = info.info.x11.display;
  const ::Window window = info.info.x11.window;
  if (!Set) {
    XSetWindowBackgroundPixmap(dpy, window, None);
    return;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(dpy, window, &attributes) || !attributes.visual) return;
  XSetWindowBackground(dpy, window, VisualPixel(attributes.visual, Rgb));
}

void SetStrut(SDL_Window* Window, unsigned Edge, int Left, int Top, int Right, int Bottom) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* dpy = info.info.x11.display;
  const ::Window window = info.info.x11.window;
  const Atom partial = XInternAtom(dpy, "_NET_WM_STRUT_PARTIAL", False);
  const Atom plain = XInternAtom(dpy, "_NET_WM_STRUT", False);
  if (Right <= Left || Bottom <= Top || Edge > 3) {
    XDeleteProperty(dpy, window, partial);
    XDeleteProperty(dpy, window, plain);
    XFlush(dpy);
    return;
  }
  const int screen = DefaultScreen(dpy);
  const long width = DisplayWidth(dpy, screen), height = DisplayHeight(dpy, screen);
  // Thickness from each root edge, then the span along it: left, right, top, bottom, then the
  // start and end of each.
  long strut[12] = {};
  switch (Edge) {
    case 0:
      strut[0] = Right;
      strut[4] = Top;
      strut[5] = Bottom - 1;
      break;
    case 1:
      strut[2] = Bottom;
      strut[8] = Left;
      strut[9] = Right - 1;
      break;
    case 2:
      strut[1] = width - Left;
      strut[6] = Top;
      strut[7] = Bottom - 1;
      break;
    default:
      strut[3] = height - Top;
      strut[10] = Left;
      strut[11] = Right - 1;
      break;
  }
  XChangeProperty(dpy, window, partial, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 12);
  XChangeProperty(dpy, window, plain, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(strut), 4);
  XFlush(dpy);
}

unsigned long XWindowOf(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

unsigned long NextRequestSerial(SDL_Window* Window) {
  auto* dpy = static_cast<::Display*>(DisplayOf(Window));
  return dpy ? NextRequest(dpy) : 0;
}

bool ExposureOf(const SDL_SysWMmsg* Message, unsigned long& XWindow, unsigned long& Serial) {
  if (!Message || Message->subsystem != SDL_SYSWM_X11 || Message->msg.x11.event.type != Expose) return false;
  XWindow = Message->msg.x11.event.xexpose.window;
  Serial = Message->msg.x11.event.xexpose.serial;
  return true;
}

bool PointerOf(const SDL_SysWMmsg* Message, bool& Button, int& X, int& Y, int& RootX, int& RootY) {
  if (!Message || Message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = Message->msg.x11.event;
  Button = e.type == ButtonPress || e.type == ButtonRelease;
  if (e.type == MotionNotify) {
    X = e.xmotion.x, Y = e.xmotion.y, RootX = e.xmotion.x_root, RootY = e.xmotion.y_root;
    return true;
  }
  if (Button) {
    X = e.xbutton.x, Y = e.xbutton.y, RootX = e.xbutton.x_root, RootY = e.xbutton.y_root;
    return true;
  }
  return false;
}

bool IsShownByServer(SDL_Window* Window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  XWindowAttributes attributes;
  return !XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) ||
         attributes.map_state == IsViewable;
}

bool ReadRoot(void* Display, int X, int Y, int Width, int Height, std::vector<uint32_t>& Pixels) {
  auto* dpy = static_cast<::Display*>(Display);
  if (!dpy || Width <= 0 || Height <= 0) return false;
  const int screen = DefaultScreen(dpy);
  // Only the part on the screen is read (the server refuses more); beyond its edges lies black.
  const int left = std::max(X, 0), top = std::max(Y, 0);
  const int right = std::min(X + Width, DisplayWidth(dpy, screen)),
            bottom = std::min(Y + Height, DisplayHeight(dpy, screen));
  Pixels.assign(size_t(Width) * size_t(Height), 0xFF000000u);
  if (right <= left || bottom <= top) return true;
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), left, top, unsigned(right - left), unsigned(bottom - top),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  const bool trueColour = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                          image->blue_mask == 0xFF;
  if (trueColour) {
    for (int y = top; y < bottom; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(image->data + size_t(y - top) * size_t(image->bytes_per_line));
      uint32_t* out = Pixels.data() + size_t(y - Y) * size_t(Width) + size_t(left - X);
      for (int x = 0; x < right - left; ++x) out[x] = 0xFF000000u | row[x];
    }
  }
  XDestroyImage(image);
  return trueColour;
}

bool QueryPointer(void* Display, int& X, int& Y) {
  auto* dpy = static_cast<::Display*>(Display);
  if (!dpy) return false;
  ::Window root = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned int mask = 0;
  return XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &X, &Y, &windowX, &windowY, &mask) != False;
}

namespace {

bool GQueryFailed = false;
int TrapQuery(::Display*, XErrorEvent*) {
  GQueryFailed = true;
  return 0;
}

// A property of Window made of 32-bit items of Type (at most Max of them); empty when absent.
std::vector<unsigned long> Property32(::Display* Dpy, ::Window Window, Atom Name, Atom Type, long Max) {
  std::vector<unsigned long> items;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(Dpy, Window, Name, 0, Max, False, Type, &type, &format, &count, &after, &data) == Success &&
      type == Type && format == 32)
    items.assign(reinterpret_cast<const unsigned long*>(data), reinterpret_cast<const unsigned long*>(data) + count);
  if (data) XFree(data);
  return items;
}

}  // namespace

bool ForeignActiveWindow(void* Display, const std::vector<unsigned long>& Own, TForeignWindow& Foreign) {
  auto* dpy = static_cast<::Display*>(Display);
  if (!dpy) return false;
  // Without a manager that names the active window there is nothing to ask.
  const Atom active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", True);
  if (active == None) return false;
  const ::Window root = DefaultRootWindow(dpy);
  const std::vector<unsigned long> named = Property32(dpy, root, active, XA_WINDOW, 1);
  if (named.empty() || named[0] == None || std::find(Own.begin(), Own.end(), named[0]) != Own.end()) return false;
  const ::Window window = named[0];
  // The window may go away meanwhile: what the server refuses here is no error of ours.
  XSync(dpy, False);
  GQueryFailed = false;
  const XErrorHandler previous = XSetErrorHandler(TrapQuery);
  XWindowAttributes attributes;
  ::Window child = None;
  int x = 0, y = 0;
  bool found = XGetWindowAttributes(dpy, window, &attributes) &&
               XTranslateCoordinates(dpy, window, root, 0, 0, &x, &y, &child);
  if (found) {
    Foreign = TForeignWindow{x, y, attributes.width, attributes.height, false, false};
    const Atom fullScreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    for (unsigned long state : Property32(dpy, window, XInternAtom(dpy, "_NET_WM_STATE", False), XA_ATOM, 32))
      Foreign.FullScreen = Foreign.FullScreen || state == fullScreen;
    const Atom desktop = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    for (unsigned long kind : Property32(dpy, window, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 16))
      Foreign.Desktop = Foreign.Desktop || kind == desktop;
  }
  XSync(dpy, False);
  XSetErrorHandler(previous);
  return found && !GQueryFailed;
}

int ShownCursorHeightMargin(void* Display) {
  auto* dpy = static_cast<::Display*>(Display);
  int event = 0, error = 0;
  if (!dpy || !XFixesQueryExtension(dpy, &event, &error)) return -1;
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return -1;
  int last = -1;  // the last row with a visible pixel
  for (int y = int(image->height) - 1; y >= 0 && last < 0; --y)
    for (int x = 0; x < int(image->width); ++x)
      if ((image->pixels[size_t(y) * image->width + size_t(x)] >> 24) & 0xFF) {
        last = y;
        break;
      }
  const int margin = std::max(0, last + 1 - int(image->yhot));
  XFree(image);
  return margin;
}

void SetThemeVariant(SDL_Window* Window, bool Dark) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  ::Display* dpy = info.info.x11.display;
  const char* variant = Dark ? "dark" : "light";
  XChangeProperty(dpy, info.info.x11.window, XInternAtom(dpy, "_GTK_THEME_VARIANT", False),
                  XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(variant), int(std::strlen(variant)));
  XFlush(dpy);
}

void SetFrameHints(SDL_Window* Window, unsigned long Functions, unsigned long Decorations) {
  auto* dpy = static_cast<::Display*>(DisplayOf(Window));
  const ::Window window = XWindowOf(Window);
  if (!dpy || !window) return;
  constexpr unsigned long HintsFunctions = 1ul << 0, HintsDecorations = 1ul << 1;
  // flags, functions, decorations, input mode, status
  unsigned long hints[5] = {HintsFunctions | HintsDecorations, Functions, Decorations, 0, 0};
  const Atom motif = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  XChangeProperty(dpy, window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints),
                  int(std::size(hints)));
  XFlush(dpy);
}

void SetSkipTaskbar(SDL_Window* Window, bool Skip) {
  auto* dpy = static_cast<::Display*>(DisplayOf(Window));
  const ::Window window = XWindowOf(Window);
  if (!dpy || !window) return;
  const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
  const Atom skip = XInternAtom(dpy, "_NET_WM_STATE_SKIP_TASKBAR", False);
  XWindowAttributes attributes;
  const bool mapped = XGetWindowAttributes(dpy, window, &attributes) && attributes.map_state != IsUnmapped;
  if (mapped && HasWindowManager(dpy)) {
    // The manager owns a mapped window's state: it takes the change as a request.
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = state;
    request.xclient.format = 32;
    request.xclient.data.l[0] = Skip ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    request.xclient.data.l[1] = long(skip);
    request.xclient.data.l[3] = 1;  // from an application
    XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  } else {
    std::vector<unsigned long> atoms = Property32(dpy, window, state, XA_ATOM, 64);
    atoms.erase(std::remove(atoms.begin(), atoms.end(), skip), atoms.end());
    if (Skip) atoms.push_back(skip);
    XChangeProperty(dpy, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms.data()),
                    int(atoms.size()));
  }
  XFlush(dpy);
}

// ---- framebuffers -------------------------------------------------------------------------------

namespace {

// Segment sizes are rounded up to this, so that a kept segment fits the next window of about its size.
constexpr size_t SegmentStep = size_t(256) << 10;
// Segments up to this size are kept when their window goes, at most this many of them.
constexpr size_t KeptMaxBytes = size_t(16) << 20;
constexpr size_t KeptMaxCount = 2;
// The server reads a page of a fresh segment through an image of this many pixels a row (a page).
constexpr int TouchRowPixels = 1024;
constexpr int MaxCoordinate = 32767;

// Waits until the server processed the request numbered Serial.
void SettleSerial(::Display* Dpy, unsigned long Serial) {
  if (Serial && LastKnownRequestProcessed(Dpy) < Serial) XSync(Dpy, False);
}

bool GAttachFailed = false;
int TrapAttach(::Display*, XErrorEvent*) {
  GAttachFailed = true;
  return 0;
}

// Whether the server shares memory with this process: asked once per connection.
::Display* GShmDisplay = nullptr;
bool GShmUsable = false;

}  // namespace

struct TFramebuffer::TSegment {
  ::Display* Dpy = nullptr;
  XShmSegmentInfo Info{};
  size_t Bytes = 0;
  bool Touched = false;  // the server read each page once
  // The server is done with the pixels once it processed this request (the last push).
  unsigned long ReadSerial = 0;
};

namespace {

std::vector<std::unique_ptr<TFramebuffer::TSegment>> GKept;

void FreeSegment(std::unique_ptr<TFramebuffer::TSegment> Segment) {
  XShmDetach(Segment->Dpy, &Segment->Info);
  XSync(Segment->Dpy, False);  // the server lets go before the memory does
  shmdt(Segment->Info.shmaddr);
}

// The server reads one pixel of each page of Segment, through an image whose rows are a page
// long, into a pixmap one pixel wide: its mapping then holds every page. Nothing waits for it.
void TouchOnServer(TFramebuffer::TSegment& Segment, Visual* Visual, int Depth, ::Window Window) {
  if (Segment.Touched) return;
  const int rows = static_cast<int>(std::min<size_t>(Segment.Bytes / (TouchRowPixels * 4), MaxCoordinate));
  if (rows <= 0) return;
  XImage* image = XShmCreateImage(Segment.Dpy, Visual, static_cast<unsigned>(Depth), ZPixmap, Segment.Info.shmaddr,
                                  &Segment.Info, TouchRowPixels, static_cast<unsigned>(rows));
  if (!image) return;
  Segment.Touched = true;
  if (image->bits_per_pixel == 32 && image->bytes_per_line == TouchRowPixels * 4) {
    const Pixmap target =
        XCreatePixmap(Segment.Dpy, Window, 1, static_cast<unsigned>(rows), static_cast<unsigned>(Depth));
    GC gc = XCreateGC(Segment.Dpy, target, 0, nullptr);
    XShmPutImage(Segment.Dpy, target, gc, image, 0, 0, 0, 0, 1, static_cast<unsigned>(rows), False);
    XFreeGC(Segment.Dpy, gc);
    XFreePixmap(Segment.Dpy, target);
    Segment.ReadSerial = NextRequest(Segment.Dpy) - 1;
    XFlush(Segment.Dpy);
  }
  image->data = nullptr;
  image->obdata = nullptr;
  XDestroyImage(image);
}

// A segment of at least Bytes: a kept one when one fits, else a fresh one.
std::unique_ptr<TFramebuffer::TSegment> TakeSegment(::Display* Dpy, size_t Bytes) {
  auto best = GKept.end();
  for (auto it = GKept.begin(); it != GKept.end(); ++it)
    if ((*it)->Dpy == Dpy && (*it)->Bytes >= Bytes && (best == GKept.end() || (*it)->Bytes < (*best)->Bytes)) best = it;
  if (best != GKept.end()) {
    std::unique_ptr<TFramebuffer::TSegment> segment = std::move(*best);
    GKept.erase(best);
    SettleSerial(Dpy, segment->ReadSerial);
    return segment;
  }
  auto segment = std::make_unique<TFramebuffer::TSegment>();
  segment->Dpy = Dpy;
  segment->Bytes = (Bytes + SegmentStep - 1) / SegmentStep * SegmentStep;
  segment->Info.shmid = shmget(IPC_PRIVATE, segment->Bytes, IPC_CREAT | 0600);
  if (segment->Info.shmid < 0) return nullptr;
  segment->Info.shmaddr = static_cast<char*>(shmat(segment->Info.shmid, nullptr, 0));
  if (segment->Info.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(segment->Info.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  segment->Info.readOnly = False;
  // A server on another machine cannot attach: that is known from the first segment on.
  GAttachFailed = false;
  XErrorHandler previous = XSetErrorHandler(TrapAttach);
  XShmAttach(Dpy, &segment->Info);
  XSync(Dpy, False);
  XSetErrorHandler(previous);
  shmctl(segment->Info.shmid, IPC_RMID, nullptr);  // goes once both sides detached
  if (GAttachFailed) {
    shmdt(segment->Info.shmaddr);
    GShmUsable = false;
    return nullptr;
  }
  return segment;
}

void KeepSegment(std::unique_ptr<TFramebuffer::TSegment> Segment) {
  if (Segment->Bytes > KeptMaxBytes) return FreeSegment(std::move(Segment));
  GKept.push_back(std::move(Segment));
  if (GKept.size() > KeptMaxCount) {
    std::unique_ptr<TFramebuffer::TSegment> oldest = std::move(GKept.front());
    GKept.erase(GKept.begin());
    FreeSegment(std::move(oldest));
  }
}

}  // namespace

struct TFramebuffer::TImpl {
  ::Display* Dpy = nullptr;
  ::Window Window = 0;
  Visual* PixelVisual = nullptr;
  int Depth = 0;
  GC Gc = nullptr;
  XImage* Image = nullptr;
  std::unique_ptr<TSegment> Segment;
};

std::unique_ptr<TFramebuffer> TFramebuffer::Create(SDL_Window* Window, int Width, int Height) {
  if (Width <= 0 || Height <= 0 || Width > MaxCoordinate || Height > MaxCoordinate) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  ::Display* dpy = info.info.x11.display;
  const ::Window window = info.info.x11.window;
  if (dpy != GShmDisplay) {
    GShmDisplay = dpy;
    GShmUsable = XShmQueryExtension(dpy);
  }
  if (!GShmUsable) return nullptr;
  XWindowAttributes attributes;
  // SDL prefers a direct-colour visual where there is one, with a colour map that passes each
  // channel as it is.
  if (!XGetWindowAttributes(dpy, window, &attributes) || !attributes.visual ||
      (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
    return nullptr;
  XShmSegmentInfo unset{};
  XImage* image = XShmCreateImage(dpy, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                  &unset, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
  if (!image) return nullptr;
  auto drop = [&] {
    image->data = nullptr;
    image->obdata = nullptr;
    XDestroyImage(image);
    return nullptr;
  };
  const bool littleEndian = SDL_BYTEORDER == SDL_LIL_ENDIAN;
  const Uint32 format =
      SDL_MasksToPixelFormatEnum(32, static_cast<Uint32>(image->red_mask), static_cast<Uint32>(image->green_mask),
                                 static_cast<Uint32>(image->blue_mask), 0);
  if (image->bits_per_pixel != 32 || image->byte_order != (littleEndian ? LSBFirst : MSBFirst) ||
      format == SDL_PIXELFORMAT_UNKNOWN)
    return drop();
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(Height);
  std::unique_ptr<TSegment> segment = TakeSegment(dpy, bytes);
  if (!segment) return drop();
  image->data = segment->Info.shmaddr;
  image->obdata = reinterpret_cast<char*>(&segment->Info);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(segment->Info.shmaddr, Width, Height, 32, image->bytes_per_line, format);
  if (!surface) {
    KeepSegment(std::move(segment));
    return drop();
  }
  std::unique_ptr<TFramebuffer> result(new TFramebuffer());
  result->FImpl = std::make_unique<TImpl>();
  TImpl& impl = *result->FImpl;
  impl.Dpy = dpy;
  impl.Window = window;
  impl.PixelVisual = attributes.visual;
  impl.Depth = attributes.depth;
  impl.Gc = XCreateGC(dpy, window, 0, nullptr);
  impl.Image = image;
  impl.Segment = std::move(segment);
  result->FSurface = surface;
  return result;
}

TFramebuffer::~TFramebuffer() {
  SDL_FreeSurface(FSurface);
  XFreeGC(FImpl->Dpy, FImpl->Gc);
  FImpl->Image->data = nullptr;
  FImpl->Image->obdata = nullptr;
  XDestroyImage(FImpl->Image);
  KeepSegment(std::move(FImpl->Segment));
}

int TFramebuffer::Width() const { return FImpl->Image->width; }
int TFramebuffer::Height() const { return FImpl->Image->height; }

void TFramebuffer::SetBackground(unsigned Rgb) {
  XSetWindowBackground(FImpl->Dpy, FImpl->Window, VisualPixel(FImpl->PixelVisual, Rgb));
}

void TFramebuffer::Prepare() { TouchOnServer(*FImpl->Segment, FImpl->PixelVisual, FImpl->Depth, FImpl->Window); }

void TFramebuffer::Settle() { SettleSerial(FImpl->Dpy, FImpl->Segment->ReadSerial); }

void TFramebuffer::Push(const SDL_Rect* Rects, int Count) {
  TImpl& impl = *FImpl;
  bool pushed = false;
  for (int i = 0; i < Count; ++i) {
    const int x = std::max(0, Rects[i].x), y = std::max(0, Rects[i].y);
    const int right = std::min(impl.Image->width, Rects[i].x + Rects[i].w);
    const int bottom = std::min(impl.Image->height, Rects[i].y + Rects[i].h);
    if (right <= x || bottom <= y) continue;
    XShmPutImage(impl.Dpy, impl.Window, impl.Gc, impl.Image, x, y, x, y, static_cast<unsigned>(right - x),
                 static_cast<unsigned>(bottom - y), False);
    pushed = true;
  }
  if (!pushed) return;
  impl.Segment->ReadSerial = NextRequest(impl.Dpy) - 1;
  XFlush(impl.Dpy);
}

void ReleaseFramebuffers() {
  while (!GKept.empty()) {
    std::unique_ptr<TFramebuffer::TSegment> segment = std::move(GKept.back());
    GKept.pop_back();
    FreeSegment(std::move(segment));
  }
  GShmDisplay = nullptr;
}

void InstallErrorHandlers(void (*Refused)(const std::string& Text), void (*Lost)()) {
  GRefused = Refused;
  GLost = Lost;
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIOError);
}

}  // namespace SdlX11
