#pragma once
// What the display tests ask of the X server itself, as another client does, kept apart from
// GoogleTest and the window layer, whose names Xlib's macros break.

#include <atomic>
#include <string>

// Sends the X window Window the close request of the window-manager protocol (WM_DELETE_WINDOW),
// as a window manager does for its close button.
bool RequestClose(const std::string& Display, unsigned long Window);
// Asks the window manager to maximise the X window Window (_NET_WM_STATE), as its frame's maximise
// button does.
bool RequestMaximize(const std::string& Display, unsigned long Window);

// The text on the display's clipboard (the CLIPBOARD selection as UTF-8), as a program that
// pastes it gets it. False when no one holds the clipboard or its owner gave no text within
// TimeoutMs.
bool ReadClipboard(const std::string& Display, std::string& Text, int TimeoutMs = 5000);
// The clipboard converted to the target named Target, as its owner gives the bytes; the targets
// it offers with Target "TARGETS" (their names, one a line). False as ReadClipboard. Blocks until
// the owner answers: call it away from the thread that must answer.
bool ReadClipboardTarget(const std::string& Display, const std::string& Target, std::string& Bytes,
                         int TimeoutMs = 5000);
// Owns the clipboard with Text (UTF-8) as a text editor does, answering requests for it until
// Stop is set; Owned is set once the clipboard is taken. Run it on a thread of its own.
void ServeX11Clipboard(const std::string& Display, const std::string& Text, std::atomic<bool>& Stop,
                       std::atomic<bool>& Owned);

// Destroys the X window Window of another client, as any client may.
bool DestroyX11Window(const std::string& Display, unsigned long Window);
// Maps a window this connection destroyed just before: the server refuses with BadWindow, and
// the error handler of the process that made the window hears of it when the answer is read.
bool MakeRefusedX11Request(const std::string& Display);

// The window a window names as its owner (WM_TRANSIENT_FOR); 0 when it names none.
unsigned long TransientFor(const std::string& Display, unsigned long Window);
// The client window named Name (WM_NAME) anywhere below the root; 0 when none.
unsigned long FindX11WindowByName(const std::string& Display, const std::string& Name);
// Whether Window's _NET_WM_STATE holds the atom State (such as "_NET_WM_STATE_SKIP_TASKBAR").
bool HasNetWmState(const std::string& Display, unsigned long Window, const std::string& State);
// The top-level window of the screen that holds Window (a window manager's frame, or Window
// itself), and its place in the stacking order, bottom first; -1 when it is not on the screen.
int StackingIndex(const std::string& Display, unsigned long Window);

// Where the X window Window lies on the screen: left, top, width, height of the window itself,
// inside a window manager's frame (xdotool counts a frame's offset twice).
bool WindowGeometry(const std::string& Display, unsigned long Window, long Geometry[4]);

// The frame a window manager put around the X window Window, as it announces it
// (_NET_FRAME_EXTENTS: left, right, top, bottom). False when it announces none.
bool FrameExtents(const std::string& Display, unsigned long Window, long Extents[4]);

// The size limits a window asks of a window manager (WM_NORMAL_HINTS: minimum width, height,
// maximum width, height; 0 where it sets none). False when it sets no hints.
bool SizeHints(const std::string& Display, unsigned long Window, long Limits[4]);

// Another program's top-level window, on a connection of its own for as long as it lives: at X, Y
// with the size given, in the full-screen state (_NET_WM_STATE) when FullScreen, the desktop
// itself (_NET_WM_WINDOW_TYPE) when Desktop.
class TX11ForeignWindow {
 public:
  TX11ForeignWindow(const std::string& Display, int X, int Y, int Width, int Height, bool FullScreen,
                    bool Desktop = false);
  ~TX11ForeignWindow();
  TX11ForeignWindow(const TX11ForeignWindow&) = delete;
  TX11ForeignWindow& operator=(const TX11ForeignWindow&) = delete;

  bool IsOpen() const { return FDisplay != nullptr; }
  unsigned long Window() const { return FWindow; }
  // Names it the active window on the root window (_NET_ACTIVE_WINDOW), as a window manager does.
  void Activate();

 private:
  void* FDisplay = nullptr;
  unsigned long FWindow = 0;
};
// Names no window active: the root window's _NET_ACTIVE_WINDOW goes.
bool ClearActiveWindow(const std::string& Display);

// The rows of the cursor the server shows now from its hot spot down to its last visible row, as
// another program reads it (XFIXES); -1 when the server does not tell.
int ShownCursorRowsBelowHotSpot(const std::string& Display);

// A top-level window of another program, as that program shows it: its WM_CLASS (name and class
// both Class), the process it belongs to (_NET_WM_PID) and this machine as its host
// (WM_CLIENT_MACHINE). Shown from construction until destruction.
class TX11ProgramWindow {
 public:
  TX11ProgramWindow(const std::string& Display, const std::string& Class, long ProcessId);
  ~TX11ProgramWindow();
  TX11ProgramWindow(const TX11ProgramWindow&) = delete;
  TX11ProgramWindow& operator=(const TX11ProgramWindow&) = delete;
  // Whether the window is on the screen (a window manager maps it once it manages it).
  bool Shown();

 private:
  void* FDisplay = nullptr;
  unsigned long FWindow = 0;
};

// A connection of the test's own that watches the screen.
class TX11Watcher {
 public:
  explicit TX11Watcher(const std::string& Display);
  ~TX11Watcher();
  TX11Watcher(const TX11Watcher&) = delete;
  TX11Watcher& operator=(const TX11Watcher&) = delete;

  bool IsOpen() const { return FDisplay != nullptr; }
  // The top-level windows on the screen: the root window's viewable children (a window
  // manager's frames stand for the windows they hold). -1 when the server does not answer.
  int ShownWindows();
  // Those of them that cover the point X, Y of the screen: one more than the window there when a
  // menu drops down over it. Hints are top-level windows too, but they come and go on timers of
  // their own, beside the pointer wherever it rests: counting all windows mistakes them for menus.
  int ShownWindowsAt(long X, long Y);
  // The shown top-level windows whose middle (the middle half of each side) shows nothing but
  // black, as a window mapped before its first frame does. -1 when the server does not answer.
  // Described, when given, gets a line for each: its id, place and size, and the name and class
  // of the client window it holds (a window manager's frame) or is.
  int BlackWindows(std::string* Described = nullptr);

 private:
  void* FDisplay = nullptr;
};
