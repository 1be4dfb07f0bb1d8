// The SDL backend on a real X server: a private Xvfb started for this program. Windows made
// through the window layer appear on its screen (read back from the server), and input made with
// xdotool comes back as messages. Every test skips when the server or SDL cannot start.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "os/OS.Backend.h"
#include "os/OS.Clipboard.h"
#include "os/OS.DragDrop.h"
#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "os/OS.Units.h"
#include "os/OS.Windows.h"
#include "os/backends/sdl/OS.Sdl.h"
#include "rtl/RTL.Units.h"
#include "support/DisplayLoop.h"
#include "support/TestSupport.h"
#include "support/X11Requests.h"
#include "support/Xvfb.h"

namespace {

// Outlives the units (finalized at the end of main), so SDL leaves the server before it ends.
TXvfb& Server() {
  static TXvfb server;
  return server;
}
std::string GSkipReason;

struct TRecorded {
  HWND Window;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
};
std::vector<TRecorded> GLog;

constexpr const Char* TestClass = u"ZSdlTestWindow";
// The smallest size the windows allow (WM_GETMINMAXINFO); none while 0.
TPoint GMinTrack;

// Paints the client area with the COLORREF kept in GWLP_USERDATA.
LRESULT TestProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  GLog.push_back({Window, Msg, WParam, LParam});
  if (Msg == WM_GETMINMAXINFO && GMinTrack.X > 0) {
    reinterpret_cast<MINMAXINFO*>(LParam)->ptMinTrackSize = GMinTrack;
    return 0;
  }
  if (Msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Window, ps);
    TRect client;
    GetClientRect(Window, client);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtr(Window, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(Window, ps);
    return 0;
  }
  return DefWindowProc(Window, Msg, WParam, LParam);
}

}  // namespace

void ZephseTestSetup() {
  InitializeUnits(OsUnits());
  if (::testing::GTEST_FLAG(list_tests)) return;  // test discovery needs no server
  std::string error;
  if (!Server().Start(error)) {
    GSkipReason = "Xvfb cannot start: " + error;
    return;
  }
  Server().Export();
  String sdlError;
  if (!InstallSdlBackend(&sdlError)) GSkipReason = "SDL cannot open the Xvfb display: " + StringToUTF8(sdlError);
}

class SdlX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!GSkipReason.empty()) GTEST_SKIP() << GSkipReason;
    WNDCLASS c;
    if (!GetClassInfo(nullptr, TestClass, c)) {
      c.lpfnWndProc = TestProc;
      c.lpszClassName = TestClass;
      RegisterClass(c);
    }
    GLog.clear();
    GMinTrack = TPoint();
  }
  void TearDown() override {
    for (HWND h : FCreated)
      if (IsWindow(h)) DestroyWindow(h);
    Settle();
    GLog.clear();
  }

  HWND Create(const TRect& Bounds, COLORREF Color, DWORD ExStyle = 0, const Char* Title = u"sdl test") {
    HWND h = CreateWindowEx(ExStyle, TestClass, Title, WS_POPUP, Bounds.Left, Bounds.Top, Bounds.Width(),
                            Bounds.Height(), nullptr);
    EXPECT_NE(h, nullptr);
    if (!h) return nullptr;
    SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(Color));
    ShowWindow(h, SW_SHOWNOACTIVATE);
    FCreated.push_back(h);
    return h;
  }

  // Waits until every probe shows its colour (0xRRGGBB) on the screen; the last screenshot's
  // pixels go to the failure message.
  static void ExpectScreen(const std::vector<std::pair<TPoint, uint32_t>>& Probes) {
    TXwdImage image;
    std::string error;
    const bool ok = PumpUntil([&] {
      error.clear();
      if (!CaptureScreen(Server().Display(), image, error)) return false;
      for (const auto& [point, colour] : Probes)
        if (image.Pixel(point.X, point.Y) != colour) return false;
      return true;
    });
    ASSERT_TRUE(error.empty()) << error;
    if (ok) return;
    for (const auto& [point, colour] : Probes)
      EXPECT_EQ(image.Pixel(point.X, point.Y), colour) << "at " << point.X << "," << point.Y;
  }

  // The X window the server finds at a screen point (moves the pointer there).
  static std::string XWindowAt(TPoint Point) {
    std::string out;
    RunX11Tool(
        Server().Display(),
        {"xdotool", "mousemove", std::to_string(Point.X), std::to_string(Point.Y), "getmouselocation", "--shell"},
        &out);
    const size_t at = out.find("WINDOW=");
    return at == std::string::npos ? std::string() : out.substr(at + 7, out.find('\n', at) - at - 7);
  }

  // The X window id of our window with the given title.
  static std::string XWindowNamed(const std::string& Title) {
    std::string out;
    RunX11Tool(Server().Display(), {"xdotool", "search", "--name", Title}, &out);
    return out.substr(0, out.find('\n'));
  }

  static bool Received(HWND Window, UINT Msg, TRecorded* Found = nullptr) {
    for (const TRecorded& r : GLog)
      if (r.Window == Window && r.Msg == Msg) {
        if (Found) *Found = r;
        return true;
      }
    return false;
  }

  std::vector<HWND> FCreated;
};

TEST_F(SdlX11, MonitorsComeFromTheServer) {
  const std::vector<TMonitorDesc> monitors = GetMonitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].Bounds, TRect(0, 0, 1024, 768));
  EXPECT_TRUE(monitors[0].Primary);
  EXPECT_GE(monitors[0].Dpi, 96u);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

TEST_F(SdlX11, PaintedWindowAppearsWhereItIs) {
  HWND h = Create(Bounds(100, 80, 200, 120), RGB(255, 0, 0));
  ASSERT_TRUE(h);
  ExpectScreen({{{100, 80}, 0xFF0000}, {{299, 199}, 0xFF0000}, {{99, 80}, 0x000000}, {{300, 199}, 0x000000}});

  // Moved and repainted in another colour: the screen follows.
  SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(0, 0, 255)));
  SetWindowPos(h, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(h, nullptr, 0);
  ExpectScreen({{{400, 300}, 0x0000FF}, {{599, 419}, 0x0000FF}, {{150, 100}, 0x000000}});

  // Resized: the larger window shows whole.
  SetWindowPos(h, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ExpectScreen({{{400, 300}, 0x0000FF}, {{699, 499}, 0x0000FF}, {{700, 500}, 0x000000}});

  ShowWindow(h, SW_HIDE);
  ExpectScreen({{{450, 350}, 0x000000}});
}

// A window the server uncovers is pushed again (the server keeps nothing of it), while the frame
// pushed right after a map stands for the map's own exposure.
TEST_F(SdlX11, UncoveredWindowIsDrawnAgain) {
  HWND below = Create(Bounds(100, 80, 300, 200), RGB(255, 0, 0), 0, u"below");
  ASSERT_TRUE(below);
  ExpectScreen({{{150, 100}, 0xFF0000}, {{350, 250}, 0xFF0000}});
  HWND above = Create(Bounds(200, 150, 100, 80), RGB(0, 0, 255), 0, u"above");
  ASSERT_TRUE(above);
  ExpectScreen({{{250, 190}, 0x0000FF}, {{150, 100}, 0xFF0000}});
  ShowWindow(above, SW_HIDE);
  ExpectScreen({{{250, 190}, 0xFF0000}, {{210, 160}, 0xFF0000}, {{150, 100}, 0xFF0000}});
  ShowWindow(above, SW_SHOWNOACTIVATE);
  ExpectScreen({{{250, 190}, 0x0000FF}});
  DestroyWindow(above);
  ExpectScreen({{{250, 190}, 0xFF0000}});
}

// Windows shown one after another take over the framebuffers of those gone before (of another
// width, so another row length, or smaller than what they take over): each shows its own pixels
// to its last row and column, and a repaint right after its first frame shows too.
TEST_F(SdlX11, WindowsShownInTurnShowTheirOwnPixels) {
  struct TCase {
    TRect Bounds;
    COLORREF Color;
    uint32_t Shown;
  };
  const TCase cases[] = {
      {Bounds(100, 80, 300, 200), RGB(255, 0, 0), 0xFF0000},   {Bounds(120, 90, 150, 260), RGB(0, 255, 0), 0x00FF00},
      {Bounds(130, 100, 41, 29), RGB(0, 0, 255), 0x0000FF},    {Bounds(110, 85, 301, 7), RGB(255, 255, 0), 0xFFFF00},
      {Bounds(100, 80, 640, 480), RGB(0, 255, 255), 0x00FFFF}, {Bounds(140, 95, 299, 199), RGB(255, 0, 255), 0xFF00FF},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Bounds.Width() << "x" << c.Bounds.Height());
    HWND h = Create(c.Bounds, c.Color);
    ASSERT_TRUE(h);
    const TRect& r = c.Bounds;
    ExpectScreen({{r.TopLeft(), c.Shown},
                  {{r.Right - 1, r.Top}, c.Shown},
                  {{r.Left, r.Bottom - 1}, c.Shown},
                  {{r.Right - 1, r.Bottom - 1}, c.Shown},
                  {{r.Right, r.Bottom - 1}, 0x000000},
                  {{r.Left, r.Bottom}, 0x000000}});
    SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(128, 128, 128)));
    InvalidateRect(h, nullptr, 0);
    Settle(1);  // pushed, and painted again at once
    SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(255, 255, 255)));
    InvalidateRect(h, nullptr, 0);
    ExpectScreen({{r.TopLeft(), 0xFFFFFF}, {{r.Right - 1, r.Bottom - 1}, 0xFFFFFF}});
    DestroyWindow(h);
    ExpectScreen({{r.TopLeft(), 0x000000}});
  }
}

// A hidden window keeps nothing on the desktop: what it paints meanwhile shows, whole, once it is
// shown again, and nothing of it shows before.
TEST_F(SdlX11, WindowPaintedWhileHiddenShowsItsPixelsOnceShown) {
  HWND h = Create(Bounds(100, 80, 300, 200), RGB(255, 0, 0));
  ASSERT_TRUE(h);
  ExpectScreen({{{100, 80}, 0xFF0000}, {{399, 279}, 0xFF0000}});
  ShowWindow(h, SW_HIDE);
  ExpectScreen({{{150, 100}, 0x000000}});
  SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(0, 255, 0)));
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  // Grown while hidden too: the framebuffer it is shown with has the new size.
  SetWindowPos(h, nullptr, 0, 0, 320, 220, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Settle();
  ExpectScreen({{{150, 100}, 0x000000}, {{410, 290}, 0x000000}});
  ShowWindow(h, SW_SHOWNOACTIVATE);
  ExpectScreen({{{100, 80}, 0x00FF00}, {{419, 299}, 0x00FF00}, {{420, 299}, 0x000000}});
}

// A window shown before the UI thread goes on with long work (an operation's progress) is on the
// screen during that work: once its messages are handled its first frame is mapped, without waiting
// for the next of the pushes spaced while the thread stays busy.
TEST_F(SdlX11, WindowShownBeforeBusyWorkAppearsOnceItsMessagesAreHandled) {
  HWND h = CreateWindowEx(0, TestClass, u"busy", WS_POPUP, 100, 80, 200, 120, nullptr);
  ASSERT_TRUE(h);
  FCreated.push_back(h);
  SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(RGB(255, 128, 0)));
  Settle();  // pushed just now: the next spaced push is a while off
  ShowWindow(h, SW_SHOWNOACTIVATE);
  MSG msg;
  while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(msg);
  // Busy from here on: nothing pumps while the screen is looked at.
  TXwdImage image;
  std::string error;
  bool shown = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    shown = CaptureScreen(Server().Display(), image, error) && image.Pixel(100, 80) == 0xFF8000 &&
            image.Pixel(299, 199) == 0xFF8000;
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(shown) << error;
}

TEST_F(SdlX11, ClickComesBackAsButtonMessages) {
  HWND h = Create(Bounds(100, 80, 200, 120), RGB(0, 255, 0));
  ASSERT_TRUE(h);
  ExpectScreen({{{150, 100}, 0x00FF00}});
  ASSERT_EQ(RunX11Tool(Server().Display(), {"xdotool", "mousemove", "160", "110", "click", "1"}), 0)
      << "xdotool is not installed (scripts/setup.sh --x11)";
  TRecorded down{};
  ASSERT_TRUE(PumpUntil([&] { return Received(h, WM_LBUTTONUP); }));
  ASSERT_TRUE(Received(h, WM_LBUTTONDOWN, &down));
  EXPECT_EQ(GET_X_LPARAM(down.LParam), 60);
  EXPECT_EQ(GET_Y_LPARAM(down.LParam), 30);
  TPoint cursor;
  GetCursorPos(cursor);
  EXPECT_EQ(cursor, TPoint(160, 110));
}

// What a shape cuts away is no longer the window's: the (black) root shows there, and the X
// server finds no window of ours at that point.
TEST_F(SdlX11, RegionShapesTheWindow) {
  HWND h = Create(Bounds(100, 80, 200, 120), RGB(255, 255, 0));
  ASSERT_TRUE(h);
  ExpectScreen({{{250, 100}, 0xFFFF00}});
  SetWindowRgn(h, CreateRectRgn(0, 0, 100, 120), 1);
  ExpectScreen({{{150, 100}, 0xFFFF00}, {{250, 100}, 0x000000}});
  EXPECT_FALSE(XWindowAt(TPoint(250, 100)).empty());
  EXPECT_NE(XWindowAt(TPoint(250, 100)), XWindowAt(TPoint(150, 100)));

  // Resized, the shaped window stays in place and keeps its shape; without the region it shows whole.
  SetWindowPos(h, nullptr, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ExpectScreen({{{100, 80}, 0xFFFF00}, {{199, 199}, 0xFFFF00}, {{199, 229}, 0x000000}, {{350, 100}, 0x000000}});
  SetWindowRgn(h, nullptr, 1);
  ExpectScreen({{{399, 229}, 0xFFFF00}, {{250, 100}, 0xFFFF00}});
}

TEST_F(SdlX11, PerPixelAlphaShapesTheWindow) {
  HWND h = Create(Bounds(100, 80, 100, 100), RGB(0, 0, 0), WS_EX_LAYERED);
  ASSERT_TRUE(h);
  // Left half opaque white, right half faint white (below the shape's alpha cutoff).
  TSurface pixels(100, 100);
  pixels.BeginAccess();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) pixels.GetScanLine(y)[x] = x < 50 ? 0xFFFFFFFFu : 0x40404040u;
  pixels.EndAccess();
  const TPoint position(100, 80), source(0, 0);
  const TSize size{100, 100};
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(h, &position, &size, &pixels, &source, 0, &blend, ULW_ALPHA));
  ExpectScreen({{{120, 120}, 0xFFFFFF}, {{170, 120}, 0x000000}});
  EXPECT_NE(XWindowAt(TPoint(170, 120)), XWindowAt(TPoint(120, 120)));
}

TEST_F(SdlX11, KeysComeBackAsKeyAndCharacterMessages) {
  HWND h = Create(Bounds(100, 80, 200, 120), RGB(0, 255, 255));
  ASSERT_TRUE(h);
  SetActiveWindow(h);
  SetFocus(h);
  ExpectScreen({{{150, 100}, 0x00FFFF}});
  const std::string id = XWindowNamed("sdl test");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(RunX11Tool(Server().Display(), {"xdotool", "windowfocus", "--sync", id, "key", "a", "Return"}), 0);
  ASSERT_TRUE(PumpUntil([&] {
    for (const TRecorded& r : GLog)
      if (r.Window == h && r.Msg == WM_CHAR && r.WParam == u'\r') return true;
    return false;
  }));
  std::vector<std::pair<UINT, WPARAM>> keys;
  for (const TRecorded& r : GLog)
    if (r.Window == h && (r.Msg == WM_KEYDOWN || r.Msg == WM_CHAR || r.Msg == WM_KEYUP))
      keys.emplace_back(r.Msg, r.WParam);
  const std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, 'A'},       {WM_CHAR, u'a'},  {WM_KEYUP, 'A'},
                                                      {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, u'\r'}, {WM_KEYUP, VK_RETURN}};
  EXPECT_EQ(keys, expected);
}

// A command key (Alt or Ctrl with a letter) types nothing, however soon its modifier is let go:
// the text the letter brings is judged by the modifiers held when it was pressed, not by those
// held when the program reads it.
TEST_F(SdlX11, CommandKeysTypeNoText) {
  HWND h = Create(Bounds(100, 80, 200, 120), RGB(0, 255, 255));
  ASSERT_TRUE(h);
  SetActiveWindow(h);
  SetFocus(h);
  ExpectScreen({{{150, 100}, 0x00FFFF}});
  const std::string id = XWindowNamed("sdl test");
  ASSERT_FALSE(id.empty());
  // Sent together before the window reads any: every modifier is up again when it does.
  ASSERT_EQ(RunX11Tool(Server().Display(),
                       {"xdotool", "windowfocus", "--sync", id, "key", "shift+alt+m", "ctrl+b", "alt+c", "d"}),
            0);
  ASSERT_TRUE(PumpUntil([&] {
    for (const TRecorded& r : GLog)
      if (r.Window == h && r.Msg == WM_CHAR && r.WParam == u'd') return true;
    return false;
  }));
  std::vector<std::pair<UINT, WPARAM>> typed;
  for (const TRecorded& r : GLog)
    if (r.Window == h && (r.Msg == WM_CHAR || r.Msg == WM_SYSCHAR)) typed.emplace_back(r.Msg, r.WParam);
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_SYSCHAR, u'M'}, {WM_CHAR, 2}, {WM_SYSCHAR, u'c'}, {WM_CHAR, u'd'}};
  EXPECT_EQ(typed, expected);
}

// A captioned window gets a frame; a sizing border lets the frame resize it down to the window's
// own minimum (under a window manager), and without one the frame keeps it at exactly its size.
TEST_F(SdlX11, SizingBorderLetsTheFrameResize) {
  GMinTrack = TPoint(320, 240);
  const struct {
    const Char* Title;
    DWORD Style;
    const char* Expected[2];
    const char* Unexpected;
  } cases[] = {
      {u"sizeable window",
       WS_CAPTION | WS_THICKFRAME | WS_SYSMENU,
       {nullptr, nullptr},  // its limits go to a window manager only
       "maximum size: 400 by 300"},
      {u"fixed window",
       WS_POPUP | WS_CAPTION | WS_SYSMENU,
       {"minimum size: 400 by 300", "maximum size: 400 by 300"},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(StringToUTF8(c.Title));
    HWND h = CreateWindowEx(0, TestClass, c.Title, c.Style, 100, 80, 400, 300, nullptr);
    ASSERT_TRUE(h);
    FCreated.push_back(h);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    Settle();
    std::string hints;
    ASSERT_EQ(RunX11Tool(Server().Display(), {"xprop", "-id", XWindowNamed(StringToUTF8(c.Title)), "WM_NORMAL_HINTS"},
                         &hints),
              0);
    for (const char* expected : c.Expected)
      if (expected) EXPECT_NE(hints.find(expected), std::string::npos) << hints;
    if (c.Unexpected) EXPECT_EQ(hints.find(c.Unexpected), std::string::npos) << hints;
  }
}

// The caption's buttons reach the window manager as the frame's functions (close 0x20, maximize
// 0x10, minimize 0x8, move 0x4, resize 0x2), also when the style changes on a shown window; a
// frameless window keeps SDL's own hints (no decorations).
TEST_F(SdlX11, CaptionButtonsFollowTheStyle) {
  const auto hints = [](const std::string& Window) {
    std::string out;
    RunX11Tool(Server().Display(), {"xprop", "-notype", "-id", Window, "_MOTIF_WM_HINTS"}, &out);
    return out.substr(0, out.find('\n'));
  };
  HWND h = CreateWindowEx(0, TestClass, u"buttons window", WS_OVERLAPPEDWINDOW, 100, 80, 300, 200, nullptr);
  ASSERT_TRUE(h);
  FCreated.push_back(h);
  ShowWindow(h, SW_SHOWNOACTIVATE);
  Settle();
  const std::string id = XWindowNamed("buttons window");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(hints(id), "_MOTIF_WM_HINTS = 0x3, 0x3e, 0x7e, 0x0, 0x0");
  const struct {
    DWORD Style;
    const char* Expected;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, "_MOTIF_WM_HINTS = 0x3, 0x2e, 0x3e, 0x0, 0x0"},
      {WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, "_MOTIF_WM_HINTS = 0x3, 0x26, 0x1e, 0x0, 0x0"},
      {WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, "_MOTIF_WM_HINTS = 0x3, 0x6, 0xe, 0x0, 0x0"},
  };
  for (const auto& c : cases) {
    SetWindowLong(h, GWL_STYLE, LONG(c.Style | WS_VISIBLE));
    std::string shown;
    EXPECT_TRUE(PumpUntil([&] { return (shown = hints(id)) == c.Expected; })) << shown;
  }

  HWND bare = CreateWindowEx(0, TestClass, u"bare window", WS_POPUP | WS_SYSMENU, 100, 300, 100, 100, nullptr);
  ASSERT_TRUE(bare);
  FCreated.push_back(bare);
  ShowWindow(bare, SW_SHOWNOACTIVATE);
  Settle();
  EXPECT_EQ(hints(XWindowNamed("bare window")), "_MOTIF_WM_HINTS = 0x2, 0x0, 0x0, 0x0, 0x0");
}

TEST_F(SdlX11, DesktopFocusActivatesTheWindow) {
  HWND first = Create(Bounds(100, 80, 100, 100), RGB(255, 0, 0), 0, u"first window");
  HWND second = Create(Bounds(300, 80, 100, 100), RGB(0, 255, 0), 0, u"second window");
  ASSERT_TRUE(first && second);
  SetActiveWindow(first);
  ExpectScreen({{{350, 100}, 0x00FF00}});
  const std::string id = XWindowNamed("second window");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(RunX11Tool(Server().Display(), {"xdotool", "windowfocus", "--sync", id}), 0);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == second; }));
  EXPECT_TRUE(Received(first, WM_ACTIVATE));
}

// A window shown disabled while another one is up (the main window behind an operation's progress)
// appears once enabled, not half-built where clicks on it are lost, and is painted only then, once;
// alone, it appears at once.
TEST_F(SdlX11, WindowShownDisabledBehindAnotherAppearsOnceEnabled) {
  HWND progress = Create(Bounds(100, 80, 100, 60), RGB(255, 0, 0), 0, u"progress");
  ASSERT_TRUE(progress);
  ExpectScreen({{{150, 100}, 0xFF0000}});
  auto createDisabled = [&](const TRect& Rect, COLORREF Color) {
    HWND h = CreateWindowEx(0, TestClass, u"disabled", WS_POPUP | WS_DISABLED, Rect.Left, Rect.Top, Rect.Width(),
                            Rect.Height(), nullptr);
    EXPECT_NE(h, nullptr);
    if (!h) return h;
    FCreated.push_back(h);
    SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(Color));
    ShowWindow(h, SW_SHOWNOACTIVATE);
    return h;
  };
  HWND main = createDisabled(Bounds(300, 80, 200, 150), RGB(0, 0, 255));
  ASSERT_TRUE(main);
  Settle();
  EXPECT_NE(GetUpdateRect(main, nullptr, 0), 0);  // its first paint waits
  ExpectScreen({{{150, 100}, 0xFF0000}, {{400, 150}, 0x000000}});
  EnableWindow(main, 1);
  ExpectScreen({{{400, 150}, 0x0000FF}});
  EXPECT_EQ(GetUpdateRect(main, nullptr, 0), 0);

  ShowWindow(progress, SW_HIDE);
  ShowWindow(main, SW_HIDE);
  HWND alone = createDisabled(Bounds(600, 300, 80, 80), RGB(0, 255, 0));
  ASSERT_TRUE(alone);
  ExpectScreen({{{640, 340}, 0x00FF00}, {{150, 100}, 0x000000}});
}

TEST_F(SdlX11, AnotherThreadEndsTheWait) {
  HWND h = Create(Bounds(100, 80, 50, 50), RGB(0, 0, 255));
  ASSERT_TRUE(h);
  Settle();
  std::thread poster([h] { PostMessage(h, WM_USER + 7, 42, 0); });
  MSG msg;
  do {
    ASSERT_TRUE(GetMessage(msg, nullptr, 0, 0));  // blocks in the backend's wait until the post wakes it
    DispatchMessage(msg);
  } while (msg.message != WM_USER + 7);
  poster.join();
  EXPECT_EQ(msg.wParam, 42u);
}

// Requests the display refused, as the backend's handler reports them.
std::vector<std::string> GRefused;

void RecordRefused(const String& Text) { GRefused.push_back(StringToUTF8(Text)); }

// Xlib ends the process on an X error unless told otherwise: a refused request is reported and
// the program goes on.
TEST_F(SdlX11, RefusedRequestIsReportedNotFatal) {
  GRefused.clear();
  SetSdlDisplayErrorHandlers(RecordRefused, nullptr);
  ASSERT_TRUE(MakeRefusedX11Request(Server().Display()));
  SetSdlDisplayErrorHandlers(nullptr, nullptr);
  ASSERT_EQ(GRefused.size(), 1u);
  EXPECT_NE(GRefused[0].find("BadWindow"), std::string::npos) << GRefused[0];
  EXPECT_NE(GRefused[0].find("X_MapWindow"), std::string::npos) << GRefused[0];
}

// Waking the wait addresses no window: the newest one (here hidden) may be gone from the server
// already, as a popup closed by the click that woke the wait is. Input and wakes from another
// thread then cost no error.
TEST_F(SdlX11, WaitingAddressesNoWindow) {
  HWND shown = Create(Bounds(100, 80, 200, 120), RGB(0, 128, 255));
  HWND gone = CreateWindowEx(0, TestClass, u"gone window", WS_POPUP, 400, 80, 50, 50, nullptr);
  ASSERT_TRUE(shown && gone);
  FCreated.push_back(gone);
  ExpectScreen({{{150, 100}, 0x0080FF}});
  const std::string id = XWindowNamed("gone window");
  ASSERT_FALSE(id.empty());
  GRefused.clear();
  SetSdlDisplayErrorHandlers(RecordRefused, nullptr);
  ASSERT_TRUE(DestroyX11Window(Server().Display(), std::stoul(id)));
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(RunX11Tool(Server().Display(), {"xdotool", "mousemove", std::to_string(120 + 10 * i), "100"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return Received(shown, WM_MOUSEMOVE); }));
    GLog.clear();
    // Posted once the wait runs; a wake that went astray would leave it to run out.
    const auto start = std::chrono::steady_clock::now();
    std::thread poster([shown] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      PostMessage(shown, WM_USER + 8, 0, 0);
    });
    bool posted = false;
    MsgWaitForReady(
        [&] {
          MSG msg;
          return posted = PeekMessage(msg, shown, WM_USER + 8, WM_USER + 8, PM_REMOVE) != 0;
        },
        30000, 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    poster.join();
    ASSERT_TRUE(posted);
    ASSERT_LT(waited, std::chrono::seconds(20)) << "the wake from another thread went astray";
  }
  Settle();
  for (const std::string& refused : GRefused) ADD_FAILURE() << refused;
  // Requests for the gone window itself are refused, and the program goes on.
  DestroyWindow(gone);
  Settle();
  SetSdlDisplayErrorHandlers(nullptr, nullptr);
  for (const std::string& refused : GRefused) EXPECT_NE(refused.find("BadWindow"), std::string::npos) << refused;
  ExpectScreen({{{150, 100}, 0x0080FF}});
}

TEST_F(SdlX11, ClipboardTextReachesTheDesktopAndComesBack) {
  auto put = [](UINT Format, HGLOBAL Block) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(Format, Block);
    CloseClipboard();
  };
  auto text = [](const String& Value) {
    HGLOBAL block = GlobalAlloc(GHND, (Value.size() + 1) * sizeof(Char));
    std::memcpy(GlobalLock(block), Value.c_str(), (Value.size() + 1) * sizeof(Char));
    GlobalUnlock(block);
    return block;
  };
  // The clipboard's text as another program reads it, over a connection of its own: this thread
  // goes on pumping, since the backend answers from the message loop.
  auto desktop = [] {
    auto reader = std::async(std::launch::async, [] {
      std::string text;
      ReadClipboardTarget(Server().Display(), "UTF8_STRING", text, 5000);
      return text;
    });
    PumpUntil([&] { return reader.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return reader.get();
  };
  auto ours = [](UINT Format) {
    std::vector<Byte> bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    if (HGLOBAL block = GetClipboardData(Format)) {
      const Byte* data = static_cast<const Byte*>(GlobalLock(block));
      bytes.assign(data, data + GlobalSize(block));
      GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
  };

  // Another program takes the clipboard with Text: our clipboard's text then, with the process's
  // line ends.
  auto fromAnotherProgram = [&](const std::string& Text) {
    std::atomic<bool> stop = false, owned = false;
    std::thread editor(ServeX11Clipboard, Server().Display(), Text, std::ref(stop), std::ref(owned));
    const bool taken = PumpUntil([&] { return owned.load(); }, 5000);
    const std::vector<Byte> got = taken ? ours(CF_UNICODETEXT) : std::vector<Byte>();
    stop = true;
    editor.join();
    EXPECT_TRUE(taken) << "the other program cannot take the clipboard";
    return got.size() >= 2 ? String(reinterpret_cast<const Char*>(got.data())) : String(u"(none)");
  };

  // The clipboard's first use here (its connection opens then) is a paste of another program's.
  EXPECT_EQ(fromAnotherProgram("first\n"), u"first\r\n");

  put(CF_UNICODETEXT, text(u"line one\r\nline two"));
  EXPECT_EQ(desktop(), "line one\nline two");

  // Another program's text replaces ours.
  EXPECT_EQ(fromAnotherProgram("from the desktop\n"), u"from the desktop\r\n");

  // A file list goes out as names; reading our own list back does not lose the files.
  put(CF_HDROP, CreateFileDropBlock({u"/tmp/one.png", u"/tmp/two words.png"}));
  EXPECT_EQ(desktop(), "/tmp/one.png\n/tmp/two words.png");
  const std::vector<Byte> files = ours(CF_HDROP);
  EXPECT_EQ(ReadFileDropBlock(files.data(), files.size()),
            (std::vector<String>{u"/tmp/one.png", u"/tmp/two words.png"}));

  // Text and files together: the desktop gets the text.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, text(u"caption"));
  SetClipboardData(CF_HDROP, CreateFileDropBlock({u"/tmp/three.png"}));
  CloseClipboard();
  EXPECT_EQ(desktop(), "caption");
  EXPECT_FALSE(ours(CF_HDROP).empty());
}

namespace {

class TFileTarget : public TInterfacedObject, public IDropTarget {
  RTL_INTERFACES(TInterfacedObject, IDropTarget)
 public:
  std::vector<String> Files;
  TPoint Point;
  HRESULT DragEnter(IDataObject*, DWORD, TPoint, DWORD* Effect) override {
    *Effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, TPoint, DWORD* Effect) override {
    *Effect &= DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* Data, DWORD, TPoint At, DWORD* Effect) override {
    FORMATETC format;
    format.cfFormat = CF_HDROP;
    STGMEDIUM medium;
    if (Data->GetData(format, medium) == S_OK) {
      Files = ReadFileDropBlock(medium.hGlobal);
      ReleaseStgMedium(medium);
    }
    Point = At;
    *Effect &= DROPEFFECT_COPY;
    return S_OK;
  }
};

}  // namespace

TEST_F(SdlX11, FilesDroppedFromTheDesktopReachTheTarget) {
  HWND h = Create(Bounds(100, 80, 200, 120), RGB(255, 0, 255));
  ASSERT_TRUE(h);
  IPtr<TFileTarget> target(::Create<TFileTarget>());
  ASSERT_EQ(RegisterDragDrop(h, target.get()), S_OK);
  ExpectScreen({{{150, 100}, 0xFF00FF}});
  ASSERT_EQ(RunX11Tool(Server().Display(), {"xdotool", "mousemove", "150", "130"}), 0);
  // The desktop's drop as SDL reports it: a begin, one event per file, a completion.
  Uint32 windowId = 0;
  SDL_Window* native = SDL_GetMouseFocus();
  if (native) windowId = SDL_GetWindowID(native);
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_DROPBEGIN;
  event.drop.windowID = windowId;
  SDL_PushEvent(&event);
  for (const char* file : {"/tmp/a.zsk", "/tmp/b c.zsk"}) {
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(file);
    SDL_PushEvent(&event);
  }
  event.type = SDL_DROPCOMPLETE;
  event.drop.file = nullptr;
  SDL_PushEvent(&event);
  EXPECT_TRUE(PumpUntil([&] { return !target->Files.empty(); }));
  EXPECT_EQ(target->Files, (std::vector<String>{u"/tmp/a.zsk", u"/tmp/b c.zsk"}));
  EXPECT_TRUE(Bounds(100, 80, 200, 120).Contains(target->Point));
  RevokeDragDrop(h);
}
