#pragma once
// The display backend: where top-level windows appear and where input comes from.
//
// Requests go down through TDisplayBackend and TNativeWindow; events come up through the
// input functions of OS.Input.h (InputMouseMove, InputKey...) and SetMonitors of OS.Monitors.h,
// which the backend calls on the UI thread. The window layer keeps every window's state and
// the pixels of each top-level window; a backend only shows them.
//
// Nothing above the operating-system layer includes a backend header: the program and the tests
// install a backend with the function its own header declares (InstallHeadlessBackend...).

#include <functional>
#include <memory>
#include <vector>

#include "os/OS.Monitors.h"
#include "os/OS.Types.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Geometry.h"
#include <string>

#include "os/OS.Forward.h"

// The native side of one visible-capable top-level window.
class TNativeWindow {
 public:
  virtual ~TNativeWindow() = default;
  // Screen rectangle of the whole window.
  virtual void SetBounds(const TRect& ScreenRect) = 0;
  virtual void SetVisible(bool Visible) = 0;
  // The window's place among the top-level windows changed (the layer keeps the order).
  virtual void ZOrderChanged() {}
  // Pixels of Dirty (window coordinates) changed in the window's surface. Alpha is the
  // constant alpha of a layered window (255 otherwise); PerPixelAlpha whether the surface's
  // alpha channel shapes the window.
  virtual void Present(const TSurface& Pixels, const TRect& Dirty, Byte Alpha, bool PerPixelAlpha) = 0;
  // The window names another owner (or none) than it was made with.
  virtual void OwnerChanged() {}
  // The window's extended style changed (a tool window leaves the task bar).
  virtual void ExStyleChanged() {}
  // The window's style changed (the buttons its caption offers).
  virtual void StyleChanged() {}
  virtual void SetTitle(StringView) {}
  virtual void SetCursor(HCURSOR) {}
  // The window's big icon (WM_SETICON); null for none. The window keeps the icon alive.
  virtual void SetIcon(HICON) {}
  // The window manager's frame around it: dark or light.
  virtual void SetDarkFrame(bool) {}
  // The strip (screen coordinates) the window holds at a screen edge (ABE_*), which the desktop
  // keeps other windows out of; an empty rectangle holds none.
  virtual void SetStrut(UINT, const TRect&) {}
  // How other programs on the desktop name the window ("x11:" and its id in hex); empty when
  // it has no such name.
  virtual std::string ExportHandle() const { return {}; }
};

class TDisplayBackend {
 public:
  virtual ~TDisplayBackend() = default;
  virtual std::vector<TMonitorDesc> GetMonitors() = 0;
  // A native window for a top-level window (UI thread). The layer owns the result.
  virtual std::unique_ptr<TNativeWindow> CreateNativeWindow(HWND Window) = 0;
  // Turns pending native events into input calls (UI thread). Called before the queue is read.
  virtual void PumpEvents() {}
  // Blocks the UI thread until Wake is called or TimeoutMs (real milliseconds; -1 without limit)
  // has passed. Native events must also end the wait.
  virtual void Wait(Int64 TimeoutMs) = 0;
  // Any thread: ends a Wait in progress, or the next one at once.
  virtual void Wake() = 0;
  // The cursor moved by the program (SetCursorPos).
  virtual void CursorMoved(TPoint) {}
  // Where the pointer is while it is over none of the program's windows (screen coordinates), as
  // the display sees it; false while it is over one of them (their input tells where) or where
  // the display does not say. UI thread.
  virtual bool PointerOutside(TPoint&) { return false; }
  // The pixels of Rect as the display shows them, other programs' windows included (opaque
  // premultiplied BGRA, row by row); false where the display lets no program read it.
  virtual bool ReadScreen(const TRect&, std::vector<uint32_t>&) { return false; }
  // The foreground window while it is another program's (GetForeignForegroundWindow); false
  // while it is one of ours, none, or the display does not tell. UI thread.
  virtual bool ForeignForeground(TForeignWindowInfo&) { return false; }
  // The rows of the cursor the display shows now from its hot spot down to its last visible row
  // (GetCursorHeightMargin); -1 where the display does not tell. UI thread.
  virtual int ShownCursorHeightMargin() { return -1; }
  // The ids of the processes on this machine that show a top-level window of the class ClassName
  // (X11: either part of its WM_CLASS), this one's included; none where the display keeps other
  // programs' windows from a program (Wayland, headless). UI thread.
  virtual std::vector<Integer> WindowClassProcesses(StringView) { return {}; }
};

// The modal window that the top-level Window stays behind while it runs (shown and enabled while
// its owner is disabled), or null: Window is neither topmost nor that window's own. A backend whose
// display hands the keyboard to Window hands the activation to that window instead.
HWND GetModalWindowInFront(HWND Window);

// Installs the backend (UI thread, once the OS units are initialized); the layer owns it and
// frees it when the units are finalized or another backend is installed. Null installs none:
// windows then have no native side and waits use a plain condition variable.
void InstallDisplayBackend(std::unique_ptr<TDisplayBackend> Backend);
// The installed backend; one being started is awaited first (see StartDisplayBackend).
TDisplayBackend* GetDisplayBackend();

// Opening a display takes a while (a connection, the server's extensions, an input method): the
// program opens it on another thread while its own units start. Open runs there now: it opens the
// display and gives its monitors, or false with the reason in Error. Until the UI thread first
// needs the display (a monitor asked for, GetDisplayBackend, a message waited for) the layer runs
// without a backend; windows made meanwhile get their native side once it is installed. At that
// need the UI thread waits for Open and calls Install (which installs the backend) or, where Open
// failed, Failed with the reason: the program cannot go on without its display, so Failed ends the
// process (should it return, the need raises EDisplayUnavailable). Other threads asking for a
// monitor wait for Open's monitors. Once per start (UI thread, after the OS units).
RTL_EXCEPTION(EDisplayUnavailable, Exception);
void StartDisplayBackend(std::function<bool(String& Error, std::vector<TMonitorDesc>& Monitors)> Open,
                         std::function<void()> Install, std::function<void(const String& Error)> Failed);
// Where a backend is being started: waits for it and, on the UI thread, installs it. Nothing
// otherwise; cheap enough for every need.
void AwaitDisplayBackend();
