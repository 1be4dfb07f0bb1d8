/*
 * Answers desktop questions from the VCL Screen object and from system calls. The monitor lookups
 * end in GetPrimaryMonitor when their own search finds nothing, and the bounds functions turn a
 * missing monitor into an empty rectangle. The free-area calculation combines those bounds with
 * the task bar's position, while the full-screen test looks at the foreground window.
 */
#include "zcl/ui/ZCL.Utils.Desktop.h"

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Strings.h"
#include "vcl/VCL.Forms.h"

namespace {
TRect BoundsOf(TMonitor* Monitor) { return Monitor ? Monitor->GetBoundsRect() : TRect(); }
}  // namespace

TMonitor* GetPrimaryMonitor() {
  // Screen is tested for null here and in the lookups below, so they can be called while no Screen
  // object exists.
  if (!Screen || Screen->GetMonitorCount() == 0) return nullptr;
  if (TMonitor* primary = Screen->GetPrimaryMonitor()) return primary;
  // With monitors present but none marked as primary, the first one stands in.
  return Screen->GetMonitors(0);
}

TMonitor* MonitorFromPointSafe(const TPoint& Point) {
  TMonitor* monitor = Screen ? Screen->MonitorFromPoint(Point, mdNearest) : nullptr;
  return monitor ? monitor : GetPrimaryMonitor();
}

TMonitor* MonitorFromWindowSafe(HWND Window) {
  TMonitor* monitor = Screen ? Screen->MonitorFromWindow(Window, mdNearest) : nullptr;
  return monitor ? monitor : GetPrimaryMonitor();
}

TMonitor* MonitorFromRectSafe(const TRect& Rect) {
  return MonitorFromPointSafe(TPoint((Rect.Left + Rect.Right) / 2, (Rect.Top + Rect.Bottom) / 2));
}

TMonitor* MonitorFromIndexSafe(Integer Index) {
  // The range is checked before GetMonitors is called, so a bad index never reaches it.
  if (Screen && Index >= 0 && Index < Screen->GetMonitorCount())
    if (TMonitor* monitor = Screen->GetMonitors(Index)) return monitor;
  return GetPrimaryMonitor();
}

TRect GetPrimaryMonitorBounds() { return BoundsOf(GetPrimaryMonitor()); }
TRect GetMonitorBoundsByIndex(Integer Index) { return BoundsOf(MonitorFromIndexSafe(Index)); }
TRect GetMonitorBoundsByWindow(HWND Window) { return BoundsOf(MonitorFromWindowSafe(Window)); }
TRect GetMonitorBoundsAtPoint(const TPoint& Point) { return BoundsOf(MonitorFromPointSafe(Point)); }

TRect GetWorkAreaAtPoint(const TPoint& Point) {
  TMonitor* monitor = MonitorFromPointSafe(Point);
  return monitor ? monitor->GetWorkareaRect() : TRect();
}

TZCLTaskBarInfo GetTaskBarInfo() {
  TZCLTaskBarInfo info;
  APPBARDATA data;
  // A failed query leaves the structure at its defaults, whose empty bounds GetMonitorFreeArea
  // takes as no task bar.
  if (!SHAppBarMessage(ABM_GETTASKBARPOS, data)) return info;
  info.Bounds = data.rc;
  info.Edge = data.uEdge;
  // The position is copied out before this call because the same data block is used again.
  info.AutoHide = (SHAppBarMessage(ABM_GETSTATE, data) & ABS_AUTOHIDE) != 0;
  return info;
}

TRect GetMonitorFreeArea(const TPoint& Point) {
  const TRect monitor = GetMonitorBoundsAtPoint(Point);
  const TZCLTaskBarInfo bar = GetTaskBarInfo();
  const TRect& t = bar.Bounds;
  if (bar.AutoHide || t.IsEmpty() || !t.IntersectsWith(monitor)) return monitor;
  // The strips lie above, left of, right of and below the bar. On a 1920 x 1080 monitor with the
  // bar at the bottom from 1040, the first is 1920 x 1040 and the others have no area, so the
  // result is (0, 0, 1920, 1040).
  const TRect strips[] = {
      TRect(monitor.Left, monitor.Top, monitor.Right, t.Top),
      TRect(monitor.Left, t.Top, t.Left, t.Bottom),
      TRect(t.Right, t.Top, monitor.Right, t.Bottom),
      TRect(monitor.Left, t.Bottom, monitor.Right, monitor.Bottom),
  };
  // Strips with a negative side count as 0, since two negative sides would multiply to a positive
  // area. Int64 keeps the product from overflowing.
  auto area = [](const TRect& R) {
    return R.Width() > 0 && R.Height() > 0 ? static_cast<Int64>(R.Width()) * R.Height() : Int64(0);
  };
  TRect result = strips[0];
  for (const TRect& strip : strips)
    if (area(strip) > area(result)) result = strip;
  return result;
}

TRect MoveRectIntoMonitor(const TRect& Rect) {
  TRect r = Rect;
  const TRect m = BoundsOf(MonitorFromRectSafe(Rect));
  if (r.Top < m.Top) r.Offset(0, m.Top - r.Top);
  if (r.Left < m.Left) r.Offset(m.Left - r.Left, 0);
  // The right and bottom corrections come last and so win over the left and top ones. On a monitor
  // 1920 wide, 1800 to 2000 moves by -80 to 1720 to 1920.
  if (r.Right > m.Right) r.Offset(m.Right - r.Right, 0);
  if (r.Bottom > m.Bottom) r.Offset(0, m.Bottom - r.Bottom);
  return r;
}

bool IsDesktopWindow(HWND Window) {
  if (!Window) return false;
  const String name = GetClassName(Window);
  // SameText ignores case, so the spelling of the class names need not match exactly.
  return SameText(name, u"progman") || SameText(name, u"WorkerW");
}

bool IsFullScreenAppActive(TMonitor* Monitor) {
  if (!Screen) return false;
  TRect window;
  TMonitor* monitor = nullptr;
  bool fullScreen = false;
  // Another program's window (a video, a game) has no handle here: the display tells of it.
  TForeignWindowInfo foreign;
  if (GetForeignForegroundWindow(foreign)) {
    if (foreign.Desktop) return false;
    window = foreign.Bounds;
    // With mdNull no nearest monitor is substituted, so a window outside every monitor is not
    // counted as full screen.
    monitor = Screen->MonitorFromRect(window, mdNull);
    // The desktop's own word counts too: it may not have resized the window yet.
    fullScreen = foreign.FullScreen;
  } else {
    HWND foreground = GetForegroundWindow();
    if (!foreground || IsDesktopWindow(foreground) || !GetWindowRect(foreground, window)) return false;
    monitor = Screen->MonitorFromWindow(foreground, mdNull);
  }
  // Monitors are matched by handle, so two objects for the same display still count as equal.
  if (!monitor || (Monitor && monitor->GetHandle() != Monitor->GetHandle())) return false;
  const TRect bounds = monitor->GetBoundsRect();
  // Only the sizes are compared: a window of 1920 x 1040 on a 1920 x 1080 monitor does not count
  // unless the desktop reported it as full screen.
  return fullScreen || (window.Width() >= bounds.Width() && window.Height() >= bounds.Height());
}

TPoint GetMouseCursorPos() {
  TPoint p;
  if (!GetCursorPos(p)) return TPoint(-1, -1);
  return p;
}

TSize GetCursorSize() { return TSize(GetSystemMetrics(SM_CXCURSOR), GetSystemMetrics(SM_CYCURSOR)); }

HWND WindowFromCursor() {
  const TPoint p = GetMouseCursorPos();
  return WindowFromPoint(p);
}
