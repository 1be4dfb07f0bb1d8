/*
 * Holds the monitor list and derives from it the monitor lookups, DPI, work areas, task bar
 * position and system metrics. The display backend or a caller replaces the list as a whole; a
 * monitor handle is just a position in it, so a handle means whatever monitor stands there now.
 * Public lookups first wait for the backend, then take one mutex that also covers the application
 * bars and the task bar. That mutex is not recursive, so code here lets go of it before calling
 * another locking function, a callback or a window procedure.
 */
#include "os/OS.Monitors.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "os/OS.Backend.h"
#include "os/OS.Messages.h"
#include "os/OS.Windows.Internal.h"
#include "os/OS.Windows.h"

namespace {

// Guards GMonitors, GAppBars, GTaskBarSet and GTaskBar. Locking it twice on one thread is
// undefined behaviour, so helpers that read these lists expect the caller to hold it and do not
// lock themselves.
std::mutex GLock;
std::vector<TMonitorDesc> GMonitors;

// Registered application bars and the strips they hold (empty until ABM_SETPOS).
struct TAppBar {
  HWND Window = nullptr;
  // An ABE_* value; anything other than left, right or top is treated as the bottom edge.
  UINT Edge = 0;
  TRect Held;
};
std::vector<TAppBar> GAppBars;

// The work area less the strips the bars hold on this monitor.
TRect WorkAreaLessBars(const TMonitorDesc& M) {
  // GLock held. Each bar moves its edge only inwards, by max or min, so the order of bars does not
  // matter and strips stacked on one edge are not added up: top strips ending at 30 and 70 give
  // Top = 70.
  TRect w = M.WorkArea;
  for (const TAppBar& bar : GAppBars) {
    if (bar.Held.IsEmpty() || IntersectRect(bar.Held, M.Bounds).IsEmpty()) continue;
    switch (bar.Edge) {
      case ABE_LEFT:
        w.Left = std::max(w.Left, bar.Held.Right);
        break;
      case ABE_RIGHT:
        w.Right = std::min(w.Right, bar.Held.Left);
        break;
      case ABE_TOP:
        w.Top = std::max(w.Top, bar.Held.Bottom);
        break;
      default:
        w.Bottom = std::min(w.Bottom, bar.Held.Top);
        break;
    }
  }
  return w;
}

// Without a backend: one 1920 x 1080 monitor at 96 DPI.
std::vector<TMonitorDesc> DefaultMonitors() {
  TMonitorDesc m;
  m.Bounds = TRect(0, 0, 1920, 1080);
  // The 40 rows left free at the bottom are what GetTaskBar reports as the task bar: (0, 1040,
  // 1920, 1080).
  m.WorkArea = TRect(0, 0, 1920, 1040);
  m.Dpi = USER_DEFAULT_SCREEN_DPI;
  m.Primary = true;
  m.Name = u"\\\\.\\DISPLAY1";
  return {m};
}

// Index plus one, so that the first monitor does not get the null handle. The value is no pointer
// and must not be dereferenced.
HMONITOR HandleOf(size_t Index) { return reinterpret_cast<HMONITOR>(Index + 1); }

// Index of a monitor handle, or -1.
int IndexOf(HMONITOR Monitor) {
  const auto value = reinterpret_cast<uintptr_t>(Monitor);
  // GLock held. A handle kept from a longer list fails here once its position is past the end.
  if (value == 0 || value > GMonitors.size()) return -1;
  return static_cast<int>(value - 1);
}

// The first monitor flagged primary, else index 0. GLock held and the list not empty, or the
// returned 0 would index nothing.
size_t PrimaryIndex() {
  for (size_t i = 0; i < GMonitors.size(); ++i)
    if (GMonitors[i].Primary) return i;
  return 0;
}

// Zero inside the rectangle. Right and Bottom lie outside it, hence the + 1: with Right = 1920, X
// = 1920 is at distance 1, not 0. Squares order the same way as distances, so no root is needed.
Int64 DistanceSquared(const TRect& R, TPoint P) {
  const Int64 dx = P.X < R.Left ? R.Left - P.X : (P.X >= R.Right ? P.X - R.Right + 1 : 0);
  const Int64 dy = P.Y < R.Top ? R.Top - P.Y : (P.Y >= R.Bottom ? P.Y - R.Bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// The monitor containing Point, else the nearest one; Contained says which (GLock held, some monitor).
size_t NearestIndex(TPoint Point, bool& Contained) {
  size_t nearest = 0;
  Int64 best = INT64_MAX;
  for (size_t i = 0; i < GMonitors.size(); ++i) {
    // Assigned on every pass, so it ends false when no monitor matches. With overlapping monitors
    // the first in the list wins.
    if ((Contained = GMonitors[i].Bounds.Contains(Point))) return i;
    const Int64 d = DistanceSquared(GMonitors[i].Bounds, Point);
    // Strictly less: of two equally near monitors the earlier one stays.
    if (d < best) best = d, nearest = i;
  }
  return nearest;
}

// The monitor sharing the most area with Rect; -1 when none shares any (GLock held).
int LargestShareIndex(const TRect& Rect) {
  Int64 bestArea = 0;
  int bestIndex = -1;
  for (size_t i = 0; i < GMonitors.size(); ++i) {
    TRect common;
    if (!IntersectRect(common, GMonitors[i].Bounds, Rect)) continue;
    const Int64 area = static_cast<Int64>(common.Width()) * common.Height();
    // Strictly greater, so a tie keeps the earlier monitor and a zero area never counts as a
    // share.
    if (area > bestArea) bestArea = area, bestIndex = static_cast<int>(i);
  }
  return bestIndex;
}

// The answer when nothing contains the point; Nearest is the index NearestIndex found. Any flag
// value other than the two named gives null. GLock held, list not empty.
HMONITOR Fallback(DWORD Flags, size_t Nearest) {
  switch (Flags) {
    case MONITOR_DEFAULTTOPRIMARY:
      return HandleOf(PrimaryIndex());
    case MONITOR_DEFAULTTONEAREST:
      return HandleOf(Nearest);
    default:
      return nullptr;
  }
}

// Scales a size given for 96 DPI, rounding to the nearest pixel by adding half the divisor: 17 at
// 144 DPI is (2448 + 48) / 96 = 26. The product is 64-bit so that a large DPI cannot overflow it.
int ScaleMetric(int Value, UINT Dpi) { return static_cast<int>((static_cast<Int64>(Value) * Dpi + 48) / 96); }

}  // namespace

namespace detail {
// Gives lookups one monitor to work with until a real list replaces it.
void InitializeMonitors() {
  std::lock_guard<std::mutex> lock(GLock);
  GMonitors = DefaultMonitors();
}
// Replaces the list without telling any window; SetMonitors is the variant that updates window DPI
// and sends messages. An empty list is ignored and the present one kept.
void PublishMonitors(const std::vector<TMonitorDesc>& Monitors) {
  if (Monitors.empty()) return;
  std::lock_guard<std::mutex> lock(GLock);
  GMonitors = Monitors;
  // Keeps the rule that a list in use has a primary monitor; the first one takes the part if none
  // is flagged.
  if (std::none_of(GMonitors.begin(), GMonitors.end(), [](const TMonitorDesc& m) { return m.Primary; }))
    GMonitors.front().Primary = true;
}
// Unlike the public lookups this does not wait for the display backend; it answers from the list
// as it stands. The largest shared area decides, then nearness to the rectangle's centre.
UINT DpiAtRectNow(const TRect& Rect) {
  std::lock_guard<std::mutex> lock(GLock);
  if (GMonitors.empty()) return USER_DEFAULT_SCREEN_DPI;
  int index = LargestShareIndex(Rect);
  bool contained = false;
  if (index < 0) index = static_cast<int>(NearestIndex(Rect.CenterPoint(), contained));
  return GMonitors[static_cast<size_t>(index)].Dpi;
}
// From here on lookups find an empty list and give null, 0 or the default DPI.
void FinalizeMonitors() {
  std::lock_guard<std::mutex> lock(GLock);
  GMonitors.clear();
}
}  // namespace detail

HMONITOR MonitorFromPoint(TPoint Point, DWORD Flags) {
  AwaitDisplayBackend();
  std::lock_guard<std::mutex> lock(GLock);
  if (GMonitors.empty()) return nullptr;
  bool contained = false;
  const size_t index = NearestIndex(Point, contained);
  // Flags matter only for a point outside all monitors.
  return contained ? HandleOf(index) : Fallback(Flags, index);
}

HMONITOR MonitorFromRect(const TRect& Rect, DWORD Flags) {
  AwaitDisplayBackend();
  {
    // The inner block ends the lock before MonitorFromPoint below takes it again.
    std::lock_guard<std::mutex> lock(GLock);
    if (GMonitors.empty()) return nullptr;
    if (const int index = LargestShareIndex(Rect); index >= 0) return HandleOf(static_cast<size_t>(index));
  }
  // No shared area: the monitor nearest to the rectangle's centre.
  if (Flags == MONITOR_DEFAULTTONULL) return nullptr;
  // An empty rectangle shares no area even when it lies on a monitor. Its centre still finds that
  // monitor here, whereas MONITOR_DEFAULTTONULL has already given null.
  return MonitorFromPoint(Rect.CenterPoint(), Flags);
}

HMONITOR MonitorFromWindow(HWND Window, DWORD Flags) {
  AwaitDisplayBackend();
  TRect r;
  if (!GetWindowRect(Window, r)) {
    std::lock_guard<std::mutex> lock(GLock);
    // Without a window rectangle there is nothing to be near to, so the nearest flag also gives
    // the primary monitor.
    return GMonitors.empty() || Flags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(PrimaryIndex());
  }
  return MonitorFromRect(r, Flags);
}

BOOL GetMonitorInfo(HMONITOR Monitor, MONITORINFO& Info) {
  AwaitDisplayBackend();
  std::lock_guard<std::mutex> lock(GLock);
  const int index = IndexOf(Monitor);
  // Info is left untouched for an unknown handle.
  if (index < 0) return 0;
  const TMonitorDesc& m = GMonitors[static_cast<size_t>(index)];
  Info.rcMonitor = m.Bounds;
  // The work area here has the application bars taken off; GetMonitors returns it as it was set.
  Info.rcWork = WorkAreaLessBars(m);
  Info.dwFlags = m.Primary ? MONITORINFOF_PRIMARY : 0;
  Info.szDevice = m.Name;
  return 1;
}

BOOL EnumDisplayMonitors(const std::function<BOOL(HMONITOR, const TRect&)>& Func) {
  AwaitDisplayBackend();
  std::vector<TMonitorDesc> copy;
  {
    std::lock_guard<std::mutex> lock(GLock);
    // Func runs on a copy with the lock released, so it may call the monitor functions itself. If
    // the list is replaced meanwhile, the handles passed on refer to the new list.
    copy = GMonitors;
  }
  for (size_t i = 0; i < copy.size(); ++i)
    if (!Func(HandleOf(i), copy[i].Bounds)) return 0;
  return 1;
}

UINT GetDpiForMonitor(HMONITOR Monitor) {
  AwaitDisplayBackend();
  std::lock_guard<std::mutex> lock(GLock);
  const int index = IndexOf(Monitor);
  // An unknown or null handle gets the primary monitor's DPI rather than an error.
  if (index < 0) return GMonitors.empty() ? USER_DEFAULT_SCREEN_DPI : GMonitors[PrimaryIndex()].Dpi;
  return GMonitors[static_cast<size_t>(index)].Dpi;
}

UINT GetDpiForSystem() {
  AwaitDisplayBackend();
  std::lock_guard<std::mutex> lock(GLock);
  return GMonitors.empty() ? USER_DEFAULT_SCREEN_DPI : GMonitors[PrimaryIndex()].Dpi;
}

std::vector<TMonitorDesc> GetMonitors() {
  AwaitDisplayBackend();
  std::lock_guard<std::mutex> lock(GLock);
  return GMonitors;
}

int GetMonitorCount() {
  AwaitDisplayBackend();
  std::lock_guard<std::mutex> lock(GLock);
  return static_cast<int>(GMonitors.size());
}

void SetMonitors(const std::vector<TMonitorDesc>& Monitors) {
  // Handles, not TWindow pointers, are kept: the messages sent below can destroy windows, so each
  // one is looked up again. The old DPI must be read before the loop overwrites it.
  std::vector<std::pair<HWND, UINT>> oldDpi;
  if (detail::HasWindowManager())
    for (detail::TWindow* top : detail::WM().TopLevels) oldDpi.emplace_back(top->Handle, top->Dpi);
  {
    std::lock_guard<std::mutex> lock(GLock);
    // Unlike PublishMonitors, an empty list brings back the default monitor.
    GMonitors = Monitors.empty() ? DefaultMonitors() : Monitors;
    if (std::none_of(GMonitors.begin(), GMonitors.end(), [](const TMonitorDesc& m) { return m.Primary; }))
      GMonitors.front().Primary = true;
  }
  if (!detail::HasWindowManager()) return;
  // Runs after the lock is released, since both calls take it. The monitor containing the origin
  // is used, or the flagged primary when none does.
  const TRect primary = [] {
    MONITORINFO info;
    GetMonitorInfo(MonitorFromPoint(TPoint(0, 0), MONITOR_DEFAULTTOPRIMARY), info);
    return info.rcMonitor;
  }();
  for (auto [window, before] : oldDpi) {
    detail::TWindow* w = detail::Find(window);
    if (!w) continue;
    const UINT now = GetDpiForMonitor(MonitorFromRect(w->Rect, MONITOR_DEFAULTTONEAREST));
    // Set before WM_DPICHANGED goes out, so that a handler asking for the window's DPI gets the
    // new one.
    w->Dpi = now;
    // Children follow their top-level window.
    EnumChildWindows(window, [&](HWND c) {
      if (detail::TWindow* cw = detail::Find(c)) cw->Dpi = now;
      return 1;
    });
    if (now != before) {
      // The top-left corner stays and the size follows the DPI: 800 wide going from 96 to 144
      // becomes 1200. It is only a suggestion; the window is not resized here.
      TRect suggested = w->Rect;
      suggested.SetWidth(static_cast<int>(static_cast<Int64>(w->Rect.Width()) * now / before));
      suggested.SetHeight(static_cast<int>(static_cast<Int64>(w->Rect.Height()) * now / before));
      // Both words of wParam carry the DPI. lParam points to a local, valid only during this call,
      // so the message has to be sent and not posted.
      SendMessage(window, WM_DPICHANGED, MAKELPARAM(static_cast<int>(now), static_cast<int>(now)),
                  reinterpret_cast<LPARAM>(&suggested));
    }
    // The WM_DPICHANGED handler may have destroyed the window, so the handle is checked again and
    // w is not used past this point. 32 is the colour depth in bits per pixel.
    if (IsWindow(window)) SendMessage(window, WM_DISPLAYCHANGE, 32, MAKELPARAM(primary.Width(), primary.Height()));
  }
}

namespace {
// While false, GetTaskBar works the task bar out from the primary monitor instead of using
// GTaskBar.
bool GTaskBarSet = false;
TTaskBarDesc GTaskBar;
}  // namespace

bool GetTaskBar(TTaskBarDesc& TaskBar) {
  AwaitDisplayBackend();
  std::lock_guard<std::mutex> lock(GLock);
  if (GTaskBarSet) {
    TaskBar = GTaskBar;
    return true;
  }
  if (GMonitors.empty()) return false;
  const TMonitorDesc& m = GMonitors[PrimaryIndex()];
  const TRect& b = m.Bounds;
  // The monitor's own work area, not the one less the application bars; otherwise a registered bar
  // could be taken for the task bar.
  const TRect& w = m.WorkArea;
  TaskBar = TTaskBarDesc();
  // The first side with a gap between bounds and work area wins, tried in the order bottom, top,
  // left, right.
  if (w.Bottom < b.Bottom) {
    TaskBar.Bounds = TRect(b.Left, w.Bottom, b.Right, b.Bottom);
    TaskBar.Edge = ABE_BOTTOM;
  } else if (w.Top > b.Top) {
    TaskBar.Bounds = TRect(b.Left, b.Top, b.Right, w.Top);
    TaskBar.Edge = ABE_TOP;
  } else if (w.Left > b.Left) {
    TaskBar.Bounds = TRect(b.Left, b.Top, w.Left, b.Bottom);
    TaskBar.Edge = ABE_LEFT;
  } else if (w.Right < b.Right) {
    TaskBar.Bounds = TRect(w.Right, b.Top, b.Right, b.Bottom);
    TaskBar.Edge = ABE_RIGHT;
  } else {
    return false;
  }
  return true;
}

// Null drops the set description and returns to deriving it from the work area.
void SetTaskBar(const TTaskBarDesc* TaskBar) {
  std::lock_guard<std::mutex> lock(GLock);
  GTaskBarSet = TaskBar != nullptr;
  GTaskBar = TaskBar ? *TaskBar : TTaskBarDesc();
}

namespace {

UINT_PTR AppBarMessage(DWORD Message, APPBARDATA& Data);

// The desktop learns of the strip a bar holds, so that other programs' windows keep clear of it.
void HoldStrut(HWND Window, UINT Edge, const TRect& Held) {
  // A bar without a known window or a native one is skipped; its strip still counts in
  // WorkAreaLessBars.
  if (detail::TWindow* w = detail::Find(Window); w && w->Native) w->Native->SetStrut(Edge, Held);
}

}  // namespace

UINT_PTR SHAppBarMessage(DWORD Message, APPBARDATA& Data) {
  if (Message == ABM_REMOVE || Message == ABM_SETPOS) {
    const UINT_PTR result = AppBarMessage(Message, Data);
    // Reached with GLock released. For ABM_SETPOS, Data.rc is by now the rectangle as
    // AppBarMessage moved it; for ABM_REMOVE the empty rectangle gives the strip back.
    if (result) HoldStrut(Data.hWnd, Data.uEdge, Message == ABM_SETPOS ? Data.rc : TRect());
    return result;
  }
  return AppBarMessage(Message, Data);
}

namespace {

UINT_PTR AppBarMessage(DWORD Message, APPBARDATA& Data) {
  // The registration and position messages have the lowest numbers. Every path in this block
  // returns, and the lock is confined to it because GetTaskBar below takes it too.
  if (Message <= ABM_SETPOS) {
    std::lock_guard<std::mutex> lock(GLock);
    const auto it =
        std::find_if(GAppBars.begin(), GAppBars.end(), [&](const TAppBar& B) { return B.Window == Data.hWnd; });
    switch (Message) {
      case ABM_NEW:
        // A window can be registered once; a second ABM_NEW fails and changes nothing.
        if (it != GAppBars.end() || !Data.hWnd) return 0;
        GAppBars.push_back({Data.hWnd, Data.uEdge, TRect()});
        return 1;
      case ABM_REMOVE:
        if (it == GAppBars.end()) return 0;
        GAppBars.erase(it);
        return 1;
      default: {
        if (it == GAppBars.end()) return 0;
        // Off the strips the other bars hold at the same edge, the thickness kept.
        TRect& r = Data.rc;
        // r refers to Data.rc, so each shift is seen by the test against the next bar. With
        // another bar holding rows 0 to 30 at the top, a request for 0 to 40 comes out as 30 to
        // 70.
        for (const TAppBar& other : GAppBars) {
          if (other.Window == Data.hWnd || other.Edge != Data.uEdge || IntersectRect(other.Held, r).IsEmpty()) continue;
          switch (Data.uEdge) {
            case ABE_LEFT:
              r.Offset(other.Held.Right - r.Left, 0);
              break;
            case ABE_RIGHT:
              r.Offset(other.Held.Left - r.Right, 0);
              break;
            case ABE_TOP:
              r.Offset(0, other.Held.Bottom - r.Top);
              break;
            default:
              r.Offset(0, other.Held.Top - r.Bottom);
              break;
          }
        }
        // Only ABM_SETPOS records the strip; a position query just hands the moved rectangle back
        // in Data.rc.
        if (Message == ABM_SETPOS) {
          it->Edge = Data.uEdge;
          it->Held = r;
        }
        return 1;
      }
    }
  }
  TTaskBarDesc bar;
  const bool present = GetTaskBar(bar);
  switch (Message) {
    case ABM_GETTASKBARPOS:
      if (!present) return 0;
      Data.rc = bar.Bounds;
      Data.uEdge = bar.Edge;
      return 1;
    case ABM_GETSTATE:
      return present ? (ABS_ALWAYSONTOP | (bar.AutoHide ? ABS_AUTOHIDE : 0)) : 0;
    default:
      return 0;
  }
}

}  // namespace

// Screen and virtual-screen sizes are real pixels and ignore Dpi; most of the rest are 96 DPI
// sizes put through ScaleMetric. An unknown index gives 0.
int GetSystemMetricsForDpi(int Index, UINT Dpi) {
  AwaitDisplayBackend();
  switch (Index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      MONITORINFO info;
      if (!GetMonitorInfo(MonitorFromPoint(TPoint(0, 0), MONITOR_DEFAULTTOPRIMARY), info)) return 0;
      return Index == SM_CXSCREEN ? info.rcMonitor.Width() : info.rcMonitor.Height();
    }
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
      std::lock_guard<std::mutex> lock(GLock);
      if (GMonitors.empty()) return 0;
      // The rectangle around all monitors. Its origin can be negative: monitors spanning X from
      // -1280 to 0 and from 0 to 1920 give Left = -1280 and a width of 3200.
      TRect all = GMonitors.front().Bounds;
      for (const TMonitorDesc& m : GMonitors)
        all = TRect(std::min(all.Left, m.Bounds.Left), std::min(all.Top, m.Bounds.Top),
                    std::max(all.Right, m.Bounds.Right), std::max(all.Bottom, m.Bounds.Bottom));
      return Index == SM_XVIRTUALSCREEN   ? all.Left
             : Index == SM_YVIRTUALSCREEN ? all.Top
             : Index == SM_CXVIRTUALSCREEN ? all.Width()
                                           : all.Height();
    }
    case SM_CMONITORS:
      return GetMonitorCount();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
      return ScaleMetric(17, Dpi);
    case SM_CYCAPTION:
      return ScaleMetric(23, Dpi);
    case SM_CXBORDER:
    case SM_CYBORDER:
      return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
      return ScaleMetric(3, Dpi);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return ScaleMetric(32, Dpi);
    case SM_CXSMICON:
    case SM_CYSMICON:
      return ScaleMetric(16, Dpi);
    case SM_CYMENU:
      return ScaleMetric(20, Dpi);
    case SM_CXMIN:
      return ScaleMetric(136, Dpi);
    case SM_CYMIN:
      return ScaleMetric(39, Dpi);
    case SM_CXSIZE:
      return ScaleMetric(36, Dpi);
    case SM_CYSIZE:
      return ScaleMetric(22, Dpi);
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXPADDEDBORDER:
      return ScaleMetric(4, Dpi);
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
      return ScaleMetric(15, Dpi);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
      return 4;
    case SM_SWAPBUTTON:
      return 0;
    case SM_MOUSEWHEELPRESENT:
      return 1;
  }
  return 0;
}

// The system DPI is the primary monitor's, so a window on another monitor should use
// GetSystemMetricsForDpi with its own.
int GetSystemMetrics(int Index) { return GetSystemMetricsForDpi(Index, GetDpiForSystem()); }

// Answers queries only; the two unnamed parameters are ignored. PvParam must point to the type the
// action writes: TRect for the work area, otherwise UINT or BOOL. For an unhandled action the
// result is 0 and the target stays unchanged.
BOOL SystemParametersInfo(UINT Action, UINT, void* PvParam, UINT) {
  if (!PvParam) return 0;
  auto setUint = [&](UINT v) {
    *static_cast<UINT*>(PvParam) = v;
    return 1;
  };
  auto setBool = [&](BOOL v) {
    *static_cast<BOOL*>(PvParam) = v;
    return 1;
  };
  switch (Action) {
    case SPI_GETWORKAREA: {
      MONITORINFO info;
      if (!GetMonitorInfo(MonitorFromPoint(TPoint(0, 0), MONITOR_DEFAULTTOPRIMARY), info)) return 0;
      *static_cast<TRect*>(PvParam) = info.rcWork;
      return 1;
    }
    case SPI_GETMENUSHOWDELAY:
      return setUint(400);
    case SPI_GETWHEELSCROLLLINES:
    case SPI_GETWHEELSCROLLCHARS:
      return setUint(3);
    case SPI_GETKEYBOARDDELAY:
      return setUint(1);
    case SPI_GETKEYBOARDSPEED:
      return setUint(31);
    case SPI_GETMOUSEHOVERTIME:
      return setUint(400);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      return setUint(4);
    case SPI_GETCARETWIDTH:
      return setUint(1);
    case SPI_GETDROPSHADOW:
    case SPI_GETDRAGFULLWINDOWS:
      return setBool(1);
    case SPI_GETMENUANIMATION:
    case SPI_GETTOOLTIPANIMATION:
      return setBool(0);
  }
  return 0;
}

// Both times are fixed values in milliseconds.
UINT GetDoubleClickTime() { return 500; }
UINT GetCaretBlinkTime() { return 530; }
