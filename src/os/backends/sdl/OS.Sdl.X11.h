#pragma once
// The SDL backend's own dealings with Xlib, kept apart from the window layer's names (Xlib's
// macros clash with them): the connection SDL reads its X events from, and the process's X error
// handlers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Rect;
struct SDL_Surface;
struct SDL_SysWMmsg;

namespace SdlX11 {

// A window's pixels in memory the X server shares (MIT-SHM on a local display). A fresh segment
// costs the server a page fault per page the first time it reads it, which on a virtual machine
// makes the first push of a large window take as long as drawing it: Prepare has the server read
// each page ahead, while the window layer paints. A push returns without waiting for
// the server; the pixels are written again only once it read them. Segments of windows that go
// are kept for the next ones (menus, hints), already mapped on both sides.
class TFramebuffer {
 public:
  // Null where SDL's own window surface has to do: no X11, no shared memory, a visual that is
  // not 32-bit true colour.
  static std::unique_ptr<TFramebuffer> Create(SDL_Window* Window, int Width, int Height);
  ~TFramebuffer();
  TFramebuffer(const TFramebuffer&) = delete;
  TFramebuffer& operator=(const TFramebuffer&) = delete;

  // The pixels as an SDL surface (owned by the framebuffer).
  SDL_Surface* Surface() const { return FSurface; }
  int Width() const;
  int Height() const;
  // SetBackground for the framebuffer's window, whose visual it knows: no question to the server.
  void SetBackground(unsigned Rgb);
  // Has the server read each page of fresh memory once, without waiting for it.
  void Prepare();
  // Waits until the server read the last push: before the pixels change.
  void Settle();
  // Sends the rectangles to the window; the server reads them after this returns.
  void Push(const SDL_Rect* Rects, int Count);

  struct TSegment;

 private:
  TFramebuffer() = default;
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  SDL_Surface* FSurface = nullptr;
};
// Lets go of the kept segments: before SDL closes the display.
void ReleaseFramebuffers();

// SDL's connection to the X server, found through one of its windows; null when SDL drives
// another display system.
void* DisplayOf(SDL_Window* Window);
// The file descriptor the connection's events arrive on.
int ConnectionFd(void* Display);
// True when Xlib holds no event of the connection and no request to send: only what the server
// sends then gives it work, which a poll of its descriptor sees (XPending reads the socket anyway).
bool ConnectionQuiet(void* Display);
// Whether a window manager runs on the display (it names its check window on the root window).
bool HasWindowManager(void* Display);
// The process ids that the top-level clients whose WM_CLASS name or class is Class give
// (_NET_WM_PID), of those that run on this machine (WM_CLIENT_MACHINE, when they say).
std::vector<long> ClientProcesses(void* Display, const std::string& Class);
// Whether the display's keyboard focus is nowhere: on no window, or on whatever the pointer is
// over. False for a focus on some client's window.
bool FocusIsNowhere(void* Display);

// Before a window manager maps Window in a frame of its own it puts the frame's corner where the
// window was asked to be (the usual gravity), and SDL learns the frame's size only afterwards.
// Asks the manager for the frame's size (waiting briefly) and moves the unmapped window so that,
// framed, it lands at X, Y. False when the manager names no frame.
bool PlaceInsideFrame(SDL_Window* Window, int X, int Y);

// The colour (0xRRGGBB) the X server fills Window with where it shows nothing of its own yet,
// when Set; otherwise none (what lies there stays until the window draws).
void SetBackground(SDL_Window* Window, bool Set, unsigned Rgb);
// The X window SDL made for Window; 0 when SDL drives another display system.
unsigned long XWindowOf(SDL_Window* Window);
// The serial number the next request on Window's connection gets; 0 when SDL drives another display
// system. An event carries the serial of the last request the server had read when it made it.
unsigned long NextRequestSerial(SDL_Window* Window);
// When Message (an SDL_SYSWMEVENT's) is an exposure: the X window it exposes and its serial.
bool ExposureOf(const SDL_SysWMmsg* Message, unsigned long& XWindow, unsigned long& Serial);
// When Message is pointer input (motion, or a press or release: Button): where it happened in the
// window it was reported to (X, Y) and on the screen (RootX, RootY).
bool PointerOf(const SDL_SysWMmsg* Message, bool& Button, int& X, int& Y, int& RootX, int& RootY);

// Whether the server shows Window: mapped, and every window above it mapped too (a window
// manager maps its frame only after the window inside it).
bool IsShownByServer(SDL_Window* Window);

// The root window's pixels of the rectangle at X, Y (what the screen shows, every program's
// windows included) as 0xAARRGGBB, opaque, row by row; what lies beyond the screen's edges is
// black. False on a display that is not a 24 or 32 bit true-colour screen.
bool ReadRoot(void* Display, int X, int Y, int Width, int Height, std::vector<uint32_t>& Pixels);

// Where the pointer is on the screen, as the server itself says: SDL's global position changes
// only when it sees a device move the pointer. False when the server does not answer.
bool QueryPointer(void* Display, int& X, int& Y);

// The window the window manager names active (_NET_ACTIVE_WINDOW) while it is another program's,
// that is none of Own: where it lies on the screen (root coordinates), whether the manager shows
// it full screen (_NET_WM_STATE_FULLSCREEN) and whether it is the desktop
// (_NET_WM_WINDOW_TYPE_DESKTOP). False when none is named, it is one of Own, or it went away.
struct TForeignWindow {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool FullScreen = false;
  bool Desktop = false;
};
bool ForeignActiveWindow(void* Display, const std::vector<unsigned long>& Own, TForeignWindow& Foreign);

// The rows of the cursor the server shows now from its hot spot down to its last visible row;
// -1 when the server does not tell (no XFIXES).
int ShownCursorHeightMargin(void* Display);

// The strip of the screen (root coordinates) Window holds at an edge (0 left, 1 top, 2 right,
// 3 bottom) for the window manager to keep other windows out of; an empty strip withdraws it.
void SetStrut(SDL_Window* Window, unsigned Edge, int Left, int Top, int Right, int Bottom);

// Names the theme variant ("dark" or "light") that window managers draw a window's frame in.
void SetThemeVariant(SDL_Window* Window, bool Dark);

// The functions and decorations (_MOTIF_WM_HINTS bits) the window manager gives Window's frame.
// SDL writes the property only when it makes the window and when asked to border it.
void SetFrameHints(SDL_Window* Window, unsigned long Functions, unsigned long Decorations);

// Whether the desktop's task bar leaves Window out: asked of the window manager once the window
// is mapped, else written into the window's state.
void SetSkipTaskbar(SDL_Window* Window, bool Skip);

// Xlib ends the process on any error unless told otherwise. Installed before SDL opens the
// display, these are the handlers SDL passes on to: a refused request goes to Refused as one
// line of text and the program goes on; a lost connection calls Lost, and the process ends when
// it returns.
void InstallErrorHandlers(void (*Refused)(const std::string& Text), void (*Lost)());

}  // namespace SdlX11
