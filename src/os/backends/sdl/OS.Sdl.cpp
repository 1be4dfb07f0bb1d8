#include "os/backends/sdl/OS.Sdl.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os/OS.Backend.h"
#include "os/OS.Clipboard.h"
#include "os/OS.Codecs.h"
#include "os/OS.DragDrop.h"
#include "os/OS.Gdi.h"
#include "os/OS.Icons.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "os/OS.Touch.h"
#include "os/OS.Windows.h"
#include "os/OS.Windows.Internal.h"
#include "os/backends/sdl/OS.Sdl.DragDrop.h"
#include "os/backends/sdl/OS.Sdl.Mapping.h"
#include "os/backends/sdl/OS.Sdl.Selection.h"
#include "os/backends/sdl/OS.Sdl.X11.h"
#include "rtl/RTL.Threads.h"

namespace {

using namespace SdlMapping;

// Partly transparent pixels of a per-pixel-alpha window are shown from this alpha up when the
// window can only be shaped.
constexpr Byte ShapeCutoff = 128;
// Pixels are pushed to the screen when the UI thread goes idle, and at least this often while
// it stays busy.
constexpr Uint64 FlushIntervalMs = 16;
// Flushes a shown window waits for its first frame before it is mapped all the same.
constexpr int MaxPendingFlushes = 20;
// A pump takes SDL's queued events without letting SDL read its connection while the server sent
// nothing, but lets SDL pump at least this often for its own timed work (delayed focus changes).
constexpr Uint64 SdlPumpIntervalMs = 4;
// A window's framebuffer from this size up has its pages mapped ahead of its first frame.
constexpr size_t PrefaultMinBytes = size_t(1) << 20;
// Where SDL parks a shaped window while it resizes it.
constexpr int ParkedX = -1000;
constexpr int ParkedY = -1000;

class TSdlBackend;

class TSdlWindow : public TNativeWindow {
 public:
  TSdlWindow(TSdlBackend& Backend, HWND Handle, SDL_Window* Window, bool Shapeable, bool Activates, bool Framed,
             bool Resizable);
  ~TSdlWindow() override;

  void SetBounds(const TRect& ScreenRect) override;
  void SetVisible(bool Visible) override;
  void ZOrderChanged() override;
  void Present(const TSurface& Pixels, const TRect& Dirty, Byte Alpha, bool PerPixelAlpha) override;
  void OwnerChanged() override {
    if (FShown) NameOwner();
  }
  void ExStyleChanged() override;
  void StyleChanged() override;
  void SetTitle(StringView Title) override;
  void SetCursor(HCURSOR Cursor) override;
  void SetIcon(HICON Icon) override;
  void SetDarkFrame(bool Dark) override { SdlX11::SetThemeVariant(FWindow, Dark); }
  std::string ExportHandle() const override {
    if (!FXWindow) return {};
    char text[32];
    std::snprintf(text, sizeof text, "x11:%lx", FXWindow);
    return text;
  }
  void SetStrut(UINT Edge, const TRect& Held) override {
    SdlX11::SetStrut(FWindow, Edge, Held.Left, Held.Top, Held.Right, Held.Bottom);
  }

  HWND Handle() const { return FHandle; }
  SDL_Window* Window() const { return FWindow; }
  bool Activates() const { return FActivates; }
  bool IsShown() const { return FShown; }
  // Shown by the layer and painted whole, with nothing holding its map back.
  bool FirstFrameReady() const;
  // Whether a pending map waits: shown disabled while another window is up, or its first paint
  // held by the window layer.
  bool MapHeldBack() const;
  // Pushes the pixels changed since the last push (and the shape) to the screen.
  void Flush();
  // The desktop lost what the window showed (exposed, resized): push everything again.
  void Repaint() { FNeedFull = true; }
  // An exposure the server made before it read the last whole frame pushed was drawn over by
  // that frame (a map's own exposure, made before the frame pushed right after the map).
  void Exposed(unsigned long Serial) { (Serial < FWholeFrameSerial ? FCoveredExposures : FOpenExposures) = true; }
  // At the desktop's notice of exposures: whether they need the window pushed again (without
  // the exposures themselves, to be safe, they do).
  bool TakeExposures() {
    const bool repaint = FOpenExposures || !FCoveredExposures;
    FOpenExposures = FCoveredExposures = false;
    return repaint;
  }
  unsigned long XWindow() const { return FXWindow; }
  // The desktop moved or resized the window itself: the window layer follows.
  void DesktopMoved(TPoint Position);
  void DesktopResized(TSize Size);
  // A maximized window's geometry is the window manager's: once it maximized the window, the
  // window layer takes the geometry over. True while it still waits for the manager.
  bool FollowMaximized();

 private:
  void ApplySizeLimits();
  TWindowTraits Traits() const;
  // The desktop keeps an owned window above its visible owner.
  void NameOwner();
  // Maps the window on the desktop.
  void Show();
  // A large window's first copy into a fresh framebuffer would take a page fault per page:
  // asked to show, the window has the framebuffer made and its pages mapped by a helper thread
  // while the layer paints the first frame.
  void PrefaultTarget();
  void FinishPrefault() {
    if (FPrefault.joinable()) FPrefault.join();
  }
  // The surface the window's pixels are copied into, made at the window's size when missing:
  // a framebuffer of our own on X11, SDL's window surface elsewhere.
  SDL_Surface* Target();
  bool ManagedMaximize();
  bool IsEcho(const std::function<bool(const TRect&)>& Matches);
  bool UpdateShapeMask(TSurface& Source, const std::vector<TRect>& Areas, bool Whole);
  void ApplyShape();

  TSdlBackend& FBackend;
  HWND FHandle;
  SDL_Window* FWindow;
  const bool FShapeable;
  const bool FActivates;
  const bool FFramed;     // a window manager frames it
  const bool FResizable;  // its frame resizes and maximizes it
  bool FFollowMaximized = false;
  bool FZoomed = false;
  TPoint FMinSize;
  TPoint FMaxSize;
  bool FShown = false;
  bool FShowPending = false;  // shown by the layer, mapped with its first frame
  int FPendingFlushes = 0;    // flushes that found the first frame unfinished
  bool FBackgroundKept = false;  // mapped with its background, not yet shown by the desktop
  bool FTopmost = false;
  bool FSkipTaskbar = false;
  unsigned long FFrameFunctions = 0;  // _MOTIF_WM_HINTS written for a framed window
  unsigned long FFrameDecorations = 0;
  bool FApplyingDesktop = false;  // SetBounds echoes a geometry the desktop made
  String FTitle;
  // Geometry asked of the desktop, newest last: their notifications are echoes, not moves.
  std::deque<TRect> FRequested;
  // Pixels.
  TDirtyRects FDirty;
  bool FNeedFull = true;
  const unsigned long FXWindow;
  unsigned long FWholeFrameSerial = 0;  // the serial of the last push of the whole window
  bool FOpenExposures = false;
  bool FCoveredExposures = false;
  SDL_Surface* FTarget = nullptr;
  std::unique_ptr<SdlX11::TFramebuffer> FFrame;
  bool FOwnFrame = true;  // false once X11 gave no framebuffer: SDL's surface serves
  std::thread FPrefault;
  int FTargetWidth = 0;
  int FTargetHeight = 0;
  Byte FAlpha = 255;
  bool FPerPixel = false;
  // Shape: the mask shown (1 per pixel), the window region's rectangles it was built with.
  std::vector<Byte> FMask;
  std::vector<Byte> FRegionMask;
  std::vector<TRect> FRegionRects;
  bool FHasRegion = false;
  bool FShaped = false;    // the window shows a shape narrower than its rectangle
  bool FShapeSet = false;  // the desktop holds a shape for the window (maybe the full rectangle)
  bool FShapeDirty = false;
};

class TSdlBackend : public TDisplayBackend {
 public:
  TSdlBackend();
  ~TSdlBackend() override;

  std::vector<TMonitorDesc> GetMonitors() override;
  std::unique_ptr<TNativeWindow> CreateNativeWindow(HWND Window) override;
  void PumpEvents() override;
  void Wait(Int64 TimeoutMs) override;
  void Wake() override;
  void CursorMoved(TPoint Point) override;
  bool PointerOutside(TPoint& Point) override;
  bool ReadScreen(const TRect& Rect, std::vector<uint32_t>& Pixels) override;
  bool ForeignForeground(TForeignWindowInfo& Info) override;
  int ShownCursorHeightMargin() override;
  std::vector<Integer> WindowClassProcesses(StringView ClassName) override;

  void Register(TSdlWindow* Window) { FWindows[SDL_GetWindowID(Window->Window())] = Window; }
  void Unregister(TSdlWindow* Window);
  void ShowCursorFor(HCURSOR Cursor);
  // Mapped: a window was just mapped, which puts it on top of the desktop's stack whatever the
  // layer's order says (a window shown behind a modal one): the front one is raised again.
  void Restack(bool Mapped = false) {
    FRestack = true;
    if (Mapped) FLastRaised = nullptr;
  }
  // Whether a window other than Window is on the desktop.
  bool OtherShown(const TSdlWindow* Window) const {
    for (const auto& [id, window] : FWindows)
      if (window != Window && window->IsShown()) return true;
    return false;
  }
  void FollowMaximized() { FFollowMaximized = true; }
  std::vector<TSdlWindow*> ShownOwnedBy(HWND Owner) const {
    std::vector<TSdlWindow*> owned;
    for (const auto& [id, window] : FWindows)
      if (window->IsShown() && GetWindow(window->Handle(), GW_OWNER) == Owner) owned.push_back(window);
    return owned;
  }
  SDL_Window* NativeOf(HWND Window) const {
    for (const auto& [id, window] : FWindows)
      if (window->Handle() == Window) return window->Window();
    return nullptr;
  }

 private:
  TSdlWindow* FindWindow(Uint32 Id) const {
    auto it = FWindows.find(Id);
    return it == FWindows.end() ? nullptr : it->second;
  }
  TPoint ToScreen(Uint32 WindowId, int X, int Y) const;
  // Pointer input where the server saw it: SDL parks a shaped window off-screen for a moment while
  // it resizes it, and input of that moment is relative to the parked place, which SDL's idea of
  // the position misses. A motion is the server's when it says the same place in its window; a
  // press or release takes the server's place always (SDL gives it the last motion's).
  TPoint PointerToScreen(Uint32 WindowId, int X, int Y, bool Button);
  TPoint DropPoint(Uint32 WindowId) const;
  void Handle(const SDL_Event& Event);
  void HandleWindowEvent(const SDL_WindowEvent& Event);
  void SyncKeyboardFocus();
  bool ReclaimFocus(SDL_Window* Focus);
  void SyncCapture();
  void FlushAll();
  void RaiseFront();

  // Clipboard bridge (UI thread; the clipboard calls it under its own lock).
  void ClipboardSetText(const String& Text);
  bool ClipboardGetText(String& Text);
  void ClipboardSetFiles(const std::vector<String>& Files);
  void ClipboardPublish(const TClipboardContent& Content);
  bool ClipboardFetch(const std::vector<String>& Names, TClipboardContent& Content);
  bool ClipboardReady();
  SdlX11::TSelection* Selection();

  std::unordered_map<Uint32, TSdlWindow*> FWindows;
  // Waking: on X11 an eventfd next to SDL's connection (FDisplayFd, known with the first
  // window), elsewhere an SDL event that SDL's own wait ends for.
  int FWakeFd = -1;
  int FDisplayFd = -1;
  void* FDisplay = nullptr;  // SDL's connection, with FDisplayFd
  Uint64 FLastSdlPump = 0;
  Uint32 FWakeEvent = 0;
  std::atomic<bool> FWakePending{false};
  Uint64 FLastFlush = 0;
  bool FRestack = false;
  bool FFollowMaximized = false;  // a window waits for the manager to maximize it
  SDL_Window* FLastRaised = nullptr;
  SDL_Window* FKeyboardFocus = nullptr;
  bool FFocusWindowGone = false;
  bool FCaptured = false;
  // The server's last pointer event, until SDL's input of it comes.
  struct {
    bool Valid = false;
    bool Button = false;
    int X = 0, Y = 0;
    TPoint Root;
  } FPointer;
  // The modifiers of the last key press: the text it brings follows it in the queue, but the
  // modifiers held now may already be let go.
  SDL_Keymod FPressMods = KMOD_NONE;
  float FWheelX = 0;
  float FWheelY = 0;
  // Drags with other programs on X11; SDL's own drop events where it is missing.
  std::unique_ptr<TSdlDesktopDrags> FDrags;
  // Files of a drop in progress (between SDL_DROPBEGIN and SDL_DROPCOMPLETE).
  std::vector<String> FDropFiles;
  Uint32 FDropWindow = 0;
  // Cursors: the standard shapes, created on first use, and the one made from pixels.
  SDL_Cursor* FSystemCursors[SDL_NUM_SYSTEM_CURSORS] = {};
  SDL_Cursor* FImageCursor = nullptr;
  HCURSOR FImageCursorHandle = nullptr;
  std::vector<uint32_t> FImageCursorPixels;
  bool FCursorHidden = false;
  // Clipboard: text published for a file list (the desktop gives it back as ours), and whether
  // the clipboard session (opening to closing) published text: a clipboard holding text and
  // files gives the desktop the text.
  TClipboardBridge FBridge;
  String FFilesText;
  bool FTextPublished = false;
  // On X11 the clipboard with every format, over a connection of its own. Opened at the
  // clipboard's first use: its set-up costs round trips to the server that the start need not
  // wait for, and nothing comes over it before we own or ask for the clipboard.
  std::unique_ptr<SdlX11::TSelection> FSelection;
  bool FSelectionTried = false;
};

// ---- pixels ----------------------------------------------------------------------------------

uint32_t Unpremultiply(uint32_t Pixel) {
  const uint32_t a = Pixel >> 24;
  if (a == 255) return Pixel;
  if (a == 0) return 0;
  auto channel = [&](int Shift) {
    return std::min<uint32_t>(255, ((Pixel >> Shift & 0xFF) * 255 + a / 2) / a) << Shift;
  };
  return a << 24 | channel(16) | channel(8) | channel(0);
}

// Copies Area of Source (premultiplied 0xAARRGGBB) into Target. Opaque windows show their colour
// channels as they are; per-pixel-alpha windows (shaped, not blended) show unpremultiplied colour.
void CopyPixels(TSurface& Source, SDL_Surface* Target, const TRect& Area, bool PerPixel) {
  const int width = Area.Width();
  Byte* targetRow = static_cast<Byte*>(Target->pixels) + static_cast<size_t>(Area.Top) * Target->pitch +
                    static_cast<size_t>(Area.Left) * Target->format->BytesPerPixel;
  const Uint32 format = Target->format->format;
  if (!PerPixel && format == SDL_PIXELFORMAT_RGB888) {
    SDL_ConvertPixels(width, Area.Height(), SDL_PIXELFORMAT_ARGB8888, Source.GetScanLine(Area.Top) + Area.Left,
                      Source.GetStride(), format, targetRow, Target->pitch);
    return;
  }
  std::vector<uint32_t> line(static_cast<size_t>(width));
  for (int y = Area.Top; y < Area.Bottom; ++y, targetRow += Target->pitch) {
    const uint32_t* source = Source.GetScanLine(y) + Area.Left;
    for (int x = 0; x < width; ++x) line[x] = PerPixel ? Unpremultiply(source[x]) : source[x] | 0xFF000000u;
    SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_ARGB8888, line.data(), width * 4, format, targetRow, Target->pitch);
  }
}

// The rectangles of a window's region (window coordinates); false when it has none.
bool RegionRects(HWND Window, std::vector<TRect>& Rects) {
  Rects.clear();
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const bool shaped = GetWindowRgn(Window, region) != ERROR;
  std::vector<Byte> buffer;
  if (shaped) buffer.resize(GetRegionData(region, 0, nullptr));
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  const bool read = buffer.size() >= sizeof(RGNDATAHEADER) && GetRegionData(region, DWORD(buffer.size()), data);
  DeleteObject(region);
  if (!shaped) return false;
  if (!read) return true;
  const DWORD size = DWORD(buffer.size());
  const size_t count = std::min<size_t>(data->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(TRect));
  Rects.resize(count);
  std::memcpy(Rects.data(), data->Buffer, count * sizeof(TRect));
  return true;
}

// Whether the layer still owes Window or one of its visible children a paint.
bool OwesPaint(HWND Window) {
  bool owes = GetUpdateRect(Window, nullptr, 0) != 0;
  if (!owes)
    EnumChildWindows(Window, [&](HWND Child) {
      owes = IsWindowVisible(Child) && GetUpdateRect(Child, nullptr, 0) != 0;
      return owes ? 0 : 1;
    });
  return owes;
}

// ---- TSdlWindow ------------------------------------------------------------------------------

TSdlWindow::TSdlWindow(TSdlBackend& Backend, HWND Handle, SDL_Window* Window, bool Shapeable, bool Activates,
                       bool Framed, bool Resizable)
    : FBackend(Backend),
      FHandle(Handle),
      FWindow(Window),
      FShapeable(Shapeable),
      FActivates(Activates),
      FFramed(Framed),
      FResizable(Resizable),
      FXWindow(SdlX11::XWindowOf(Window)) {
  FTopmost = (GetWindowLong(Handle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  FSkipTaskbar = (SDL_GetWindowFlags(Window) & SDL_WINDOW_SKIP_TASKBAR) != 0;
  StyleChanged();
  FBackend.Register(this);
}

TWindowTraits TSdlWindow::Traits() const {
  const HWND owner = GetWindow(FHandle, GW_OWNER);
  return WindowTraits(static_cast<DWORD>(GetWindowLong(FHandle, GWL_STYLE)),
                      static_cast<DWORD>(GetWindowLong(FHandle, GWL_EXSTYLE)), GetClassStyle(FHandle),
                      owner && IsWindowVisible(owner));
}

void TSdlWindow::StyleChanged() {
  // The frame stays what the window was made with; the buttons on it follow the style.
  const TWindowTraits traits = Traits();
  if (!FFramed || !traits.Framed) return;
  if (traits.FrameFunctions == FFrameFunctions && traits.FrameDecorations == FFrameDecorations) return;
  FFrameFunctions = traits.FrameFunctions;
  FFrameDecorations = traits.FrameDecorations;
  SdlX11::SetFrameHints(FWindow, FFrameFunctions, FFrameDecorations);
}

void TSdlWindow::ExStyleChanged() {
  // Menus and tooltips are of their kind for good; a window becomes or stops being a tool window.
  const TWindowTraits traits = Traits();
  if (traits.PopupMenu || traits.Tooltip || traits.SkipTaskbar == FSkipTaskbar) return;
  FSkipTaskbar = traits.SkipTaskbar;
  SdlX11::SetSkipTaskbar(FWindow, FSkipTaskbar);
}

TSdlWindow::~TSdlWindow() {
  FBackend.Unregister(this);
  FinishPrefault();
  FFrame.reset();
  SDL_DestroyWindow(FWindow);
}

// The form's size constraints become the frame's limits.
void TSdlWindow::ApplySizeLimits() {
  // Without a window manager nothing resizes the window but the window layer.
  if (!FResizable || !SdlX11::HasWindowManager(SdlX11::DisplayOf(FWindow))) return;
  MINMAXINFO info{};
  SendMessage(FHandle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  const TPoint minSize(std::max(1, info.ptMinTrackSize.X), std::max(1, info.ptMinTrackSize.Y));
  // SDL cannot drop a maximum once set: an open side gets the largest size X allows.
  constexpr int Unlimited = 32767;
  const TPoint maxSize(info.ptMaxTrackSize.X > 0 ? std::max(info.ptMaxTrackSize.X, minSize.X) : Unlimited,
                       info.ptMaxTrackSize.Y > 0 ? std::max(info.ptMaxTrackSize.Y, minSize.Y) : Unlimited);
  if (maxSize != FMaxSize && (info.ptMaxTrackSize.X > 0 || info.ptMaxTrackSize.Y > 0 || FMaxSize != TPoint())) {
    FMaxSize = maxSize;
    SDL_SetWindowMaximumSize(FWindow, maxSize.X, maxSize.Y);
  }
  if (minSize != FMinSize) {
    FMinSize = minSize;
    SDL_SetWindowMinimumSize(FWindow, minSize.X, minSize.Y);
  }
}

// Under a window manager a maximized framed window is maximized by the manager, which fits the
// frame to the work area; the window layer's work-area rectangle leaves the frame out.
bool TSdlWindow::ManagedMaximize() {
  if (!FResizable) return false;
  const bool zoomed = IsZoomed(FHandle);
  // Only the window layer's own restore undoes a maximize: the manager's comes back as an event.
  const bool wasZoomed = std::exchange(FZoomed, zoomed);
  if ((!zoomed && !wasZoomed) || !SdlX11::HasWindowManager(SdlX11::DisplayOf(FWindow))) return false;
  const bool maximized = (SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MAXIMIZED) != 0;
  if (!zoomed) {
    if (maximized) SDL_RestoreWindow(FWindow);
    return false;
  }
  if (!maximized) SDL_MaximizeWindow(FWindow);
  FFollowMaximized = true;
  FBackend.FollowMaximized();
  return true;
}

bool TSdlWindow::FollowMaximized() {
  if (!FFollowMaximized) return false;
  if (!(SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MAXIMIZED)) return IsZoomed(FHandle);  // not yet
  FFollowMaximized = false;
  FRequested.clear();
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(FWindow, &x, &y);
  SDL_GetWindowSize(FWindow, &width, &height);
  HWND handle = FHandle;
  DesktopMoved(TPoint(x, y));
  if (IsWindow(handle)) DesktopResized(TSize{width, height});
  return false;
}

void TSdlWindow::SetBounds(const TRect& ScreenRect) {
  if (FApplyingDesktop) return;
  ApplySizeLimits();
  if (ManagedMaximize()) return;
  FRequested.push_back(ScreenRect);
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(FWindow, &x, &y);
  SDL_GetWindowSize(FWindow, &width, &height);
  const int newWidth = std::max(1, ScreenRect.Width());
  const int newHeight = std::max(1, ScreenRect.Height());
  if (x != ScreenRect.Left || y != ScreenRect.Top) SDL_SetWindowPosition(FWindow, ScreenRect.Left, ScreenRect.Top);
  if (width != newWidth || height != newHeight) {
    if (FShapeable) FRequested.push_back(TRect(ParkedX, ParkedY, ParkedX + newWidth, ParkedY + newHeight));
    SDL_SetWindowSize(FWindow, newWidth, newHeight);
    // SDL parks a shaped window off-screen when it resizes it: put it back.
    if (FShapeable) {
      SDL_SetWindowPosition(FWindow, ScreenRect.Left, ScreenRect.Top);
      FRequested.push_back(ScreenRect);
      FShapeDirty = FShapeSet;
    }
    FNeedFull = true;
  }
  while (FRequested.size() > 8) FRequested.pop_front();
}

void TSdlWindow::SetVisible(bool Visible) {
  if (Visible) {
    if (String title = GetWindowText(FHandle); title != FTitle) SetTitle(title);
    if ((SDL_GetWindowFlags(FWindow) & SDL_WINDOW_MINIMIZED) && !IsIconic(FHandle)) SDL_RestoreWindow(FWindow);
    // Shown once painted (Flush): the desktop never shows the window empty.
    if (!FShown && !FShowPending) {
      FShowPending = true;
      FPendingFlushes = 0;
      FNeedFull = true;
      PrefaultTarget();
    }
    return;
  }
  FShowPending = false;
  // A minimized window stays on the desktop's task bar; anything else is hidden.
  if (IsIconic(FHandle) && FShown && FActivates) {
    SDL_MinimizeWindow(FWindow);
    return;
  }
  if (FShown) {
    FShown = false;
    SDL_HideWindow(FWindow);
  }
  // A hidden window needs no pixels on the server: its segment serves the next window shown.
  FinishPrefault();
  FFrame.reset();
}

void TSdlWindow::Show() {
  FShown = true;
  FShowPending = false;
  FNeedFull = true;
  ApplySizeLimits();
  NameOwner();
  SDL_Window* focus = SDL_GetKeyboardFocus();
  // Until SDL knows the frame of a framed window it would put the frame where the window
  // goes (the window layer's rectangles leave the frame out).
  int top = 0, left = 0, bottom = 0, right = 0;
  if (FFramed && SDL_GetWindowBordersSize(FWindow, &top, &left, &bottom, &right) == 0 && top == 0 && left == 0)
    if (TRect r; GetWindowRect(FHandle, r) && SdlX11::HasWindowManager(SdlX11::DisplayOf(FWindow)) &&
                 SdlX11::PlaceInsideFrame(FWindow, r.Left, r.Top))
      SDL_PumpEvents();  // SDL reads the frame's size, which later moves take into account; events stay queued
  SDL_ShowWindow(FWindow);
  // Windows owned by this one's last window (a window made anew) name the new one.
  for (TSdlWindow* owned : FBackend.ShownOwnedBy(FHandle)) owned->NameOwner();
  // Without a window manager SDL gives the keyboard to every window it maps: a window that
  // does not activate (menus, completion lists) hands it straight back, before a key is lost
  // to it or to nowhere once it hides.
  if (!FActivates && focus && focus != FWindow && !SdlX11::HasWindowManager(SdlX11::DisplayOf(FWindow)))
    SDL_SetWindowInputFocus(focus);
  FBackend.Restack(true);
}

void TSdlWindow::NameOwner() {
  if (HWND owner = GetWindow(FHandle, GW_OWNER); owner && IsWindowVisible(owner))
    if (SDL_Window* native = FBackend.NativeOf(owner)) SDL_SetWindowModalFor(FWindow, native);
}

void TSdlWindow::PrefaultTarget() {
  FinishPrefault();
  int width = 0, height = 0;
  SDL_GetWindowSize(FWindow, &width, &height);
  // Made now, the framebuffer's fresh segment is read by the server while the layer paints.
  SDL_Surface* target = Target();
  if (static_cast<size_t>(width) * height * 4 < PrefaultMinBytes) return;  // a few faults: not worth a thread
  if (!target || (target == FTarget && target->w == FTargetWidth && target->h == FTargetHeight)) return;
  const size_t bytes = static_cast<size_t>(target->pitch) * target->h;
  const long page = sysconf(_SC_PAGESIZE);
  if (bytes < PrefaultMinBytes || page <= 0) return;
  Byte* const pixels = static_cast<Byte*>(target->pixels);
  // The kernel maps the pages in one call; a write to each page through this mapping then has a
  // virtual machine's hypervisor map it too, which otherwise costs the first copy as much again.
  // Each page keeps its bytes, and nothing else touches the framebuffer before Flush joins: the
  // UI thread copies, the server reads, and the window replaces or frees it only after that.
  auto prefault = [pixels, bytes, page] {
    const uintptr_t first = reinterpret_cast<uintptr_t>(pixels) & ~static_cast<uintptr_t>(page - 1);
    madvise(reinterpret_cast<void*>(first), reinterpret_cast<uintptr_t>(pixels) + bytes - first, MADV_POPULATE_WRITE);
    for (size_t offset = 0; offset < bytes; offset += static_cast<size_t>(page)) {
      volatile Byte* p = pixels + offset;
      *p = *p;
    }
  };
  try {
    IsMultiThread = true;
    FPrefault = std::thread(prefault);
  } catch (const std::system_error&) {
    // No thread to spare: the copy maps the pages itself.
  }
}

SDL_Surface* TSdlWindow::Target() {
  if (FOwnFrame) {
    int width = 0, height = 0;
    SDL_GetWindowSize(FWindow, &width, &height);
    if (FFrame && (FFrame->Width() != width || FFrame->Height() != height)) {
      FinishPrefault();
      FFrame.reset();
    }
    if (!FFrame) {
      FFrame = SdlX11::TFramebuffer::Create(FWindow, width, height);
      FNeedFull = true;  // a fresh framebuffer holds nothing of the window yet
    }
    if (FFrame) return FFrame->Surface();
    FOwnFrame = false;
  }
  return SDL_GetWindowSurface(FWindow);
}

void TSdlWindow::ZOrderChanged() {
  const bool topmost = (GetWindowLong(FHandle, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (topmost != FTopmost) {
    FTopmost = topmost;
    SDL_SetWindowAlwaysOnTop(FWindow, topmost ? SDL_TRUE : SDL_FALSE);
    // An unmapped window's state is written anew from SDL's flags, which know nothing of a task-bar
    // state the window took since it was made (a form that became a tool window): set it again.
    if (FSkipTaskbar != ((SDL_GetWindowFlags(FWindow) & SDL_WINDOW_SKIP_TASKBAR) != 0))
      SdlX11::SetSkipTaskbar(FWindow, FSkipTaskbar);
  }
  FBackend.Restack();
}

void TSdlWindow::Present(const TSurface&, const TRect& Dirty, Byte Alpha, bool PerPixelAlpha) {
  if (Alpha != FAlpha) {
    FAlpha = Alpha;
    SDL_SetWindowOpacity(FWindow, Alpha / 255.0f);  // blended by a compositing desktop, ignored otherwise
  }
  if (PerPixelAlpha != FPerPixel) {
    FPerPixel = PerPixelAlpha;
    FNeedFull = true;
  }
  FDirty.Add(Dirty);
}

void TSdlWindow::SetTitle(StringView Title) {
  FTitle = String(Title);
  SDL_SetWindowTitle(FWindow, StringToUTF8(Title).c_str());
}

void TSdlWindow::SetCursor(HCURSOR Cursor) { FBackend.ShowCursorFor(Cursor); }

void TSdlWindow::SetIcon(HICON Icon) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!GetIconPixels(Icon, pixels, width, height)) return;  // SDL keeps the last icon: nothing to clear
  UnpremultiplyPixels(pixels.data(), pixels.size());
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(FWindow, surface);  // copies the pixels
  SDL_FreeSurface(surface);
}

bool TSdlWindow::MapHeldBack() const {
  return (!IsWindowEnabled(FHandle) && FBackend.OtherShown(this)) || detail::FirstFrameHeld(FHandle);
}

bool TSdlWindow::FirstFrameReady() const { return FShowPending && !MapHeldBack() && !OwesPaint(FHandle); }

void TSdlWindow::Flush() {
  // A hidden window has nothing on the desktop to push to: it gets no framebuffer (a large one
  // would be made and filled for nothing), and its show pushes it whole.
  if (!FShown && !FShowPending) return;
  // A window shown disabled while another window is up (an operation's progress, a modal dialog)
  // is not the user's yet: it is mapped once enabled, with the frame it has then, rather than
  // half-built behind the other one, to be drawn again in full and to lose the clicks it gets.
  // Until then the window layer holds its first paint: the wait is no try of the one below.
  if (FShowPending && MapHeldBack()) return;
  // A window shown while the layer still owes it paint waits for its first frame, and is mapped
  // with it; one that never stops asking for paint (an animation) is mapped after a few tries.
  if (FShowPending && OwesPaint(FHandle) && ++FPendingFlushes < MaxPendingFlushes) {
    // The layer paints the first frame now: the server reads the fresh framebuffer meanwhile
    // rather than when the frame arrives (and not earlier, as the window is made or shown, when
    // it would hold up the windows the program shows before it).
    if (FFrame) FFrame->Prepare();
    return;
  }
  const bool mapping = FShowPending;
  std::vector<TRect> regionRects;
  const bool hasRegion = FShapeable && RegionRects(FHandle, regionRects);
  const bool regionChanged = hasRegion != FHasRegion || regionRects != FRegionRects;
  if (!mapping && !FNeedFull && FDirty.IsEmpty() && !regionChanged && !FShapeDirty) return;
  const TSurface* source = GetWindowSurface(FHandle);
  FinishPrefault();
  SDL_Surface* target = source && !source->IsEmpty() ? Target() : nullptr;
  if (!target) {
    if (mapping) Show();
    // Hidden, or no surface yet: everything goes when it can be shown.
    FDirty.Clear();
    FNeedFull = true;
    return;
  }
  if (target != FTarget || target->w != FTargetWidth || target->h != FTargetHeight) FNeedFull = true;
  const TRect bounds(0, 0, std::min(source->GetWidth(), target->w), std::min(source->GetHeight(), target->h));
  std::vector<TRect> areas;
  if (FNeedFull) {
    areas.push_back(bounds);
  } else {
    for (const TRect& r : FDirty.Rects())
      if (TRect clipped; IntersectRect(clipped, r, bounds)) areas.push_back(clipped);
  }
  if (regionChanged) {
    FHasRegion = hasRegion;
    FRegionRects = std::move(regionRects);
  }

  TSurface& pixels = const_cast<TSurface&>(*source);
  // The server may still read the last push out of the framebuffer.
  if (FFrame) FFrame->Settle();
  pixels.BeginAccess();
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  for (const TRect& area : areas) CopyPixels(pixels, target, area, FPerPixel);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (FShapeable && UpdateShapeMask(pixels, areas, FNeedFull || regionChanged)) FShapeDirty = true;
  pixels.EndAccess();
  if (FShapeDirty) ApplyShape();

  // Until the frame arrives, the desktop shows the window's background: the colour of its
  // middle rather than whatever lay below.
  if (mapping && bounds.Width() > 0 && bounds.Height() > 0) {
    pixels.BeginAccess();
    const uint32_t middle = pixels.GetScanLine(bounds.Height() / 2)[bounds.Width() / 2];
    pixels.EndAccess();
    const unsigned rgb = Unpremultiply(middle) & 0xFFFFFF;
    if (FFrame)
      FFrame->SetBackground(rgb);
    else
      SdlX11::SetBackground(FWindow, true, rgb);
  }
  if (mapping) Show();
  // A window manager shows the window only once it mapped its frame too: what is pushed before
  // is lost, so the background stays until a frame is pushed over a shown window (the exposure
  // when the frame maps brings one).
  const bool keepBackground = (mapping || FBackgroundKept) && !SdlX11::IsShownByServer(FWindow);
  std::vector<SDL_Rect> rects;
  for (const TRect& a : areas) rects.push_back({a.Left, a.Top, a.Width(), a.Height()});
  if (areas.size() == 1 && areas[0] == TRect(0, 0, target->w, target->h))
    FWholeFrameSerial = SdlX11::NextRequestSerial(FWindow);
  if (!rects.empty()) {
    if (FFrame)
      FFrame->Push(rects.data(), static_cast<int>(rects.size()));
    else
      SDL_UpdateWindowSurfaceRects(FWindow, rects.data(), static_cast<int>(rects.size()));
  }
  // Later exposures wait for the frame pushed again rather than flash the background.
  if ((mapping || FBackgroundKept) && !keepBackground) SdlX11::SetBackground(FWindow, false, 0);
  FBackgroundKept = keepBackground;
  FTarget = target;
  FTargetWidth = target->w;
  FTargetHeight = target->h;
  FNeedFull = false;
  FDirty.Clear();
}

// True when the mask to show changed. The mask covers the window layer's pixels; a window that
// needs no shape gets a full mask once, after it had one.
bool TSdlWindow::UpdateShapeMask(TSurface& Source, const std::vector<TRect>& Areas, bool Whole) {
  const int width = Source.GetWidth();
  const int height = Source.GetHeight();
  const bool needShape = FPerPixel || FHasRegion;
  if (!needShape) {
    // A shape once set stays until replaced: after a resize it must grow with the window.
    if (!FShaped && !(FShapeSet && Whole)) return false;
    FMask.assign(static_cast<size_t>(width) * height, 1);
    return true;
  }
  if (Whole || FRegionMask.size() != static_cast<size_t>(width) * height) {
    FRegionMask.assign(static_cast<size_t>(width) * height, FHasRegion ? 0 : 1);
    for (const TRect& r : FRegionRects)
      for (int y = std::max(0, r.Top); y < std::min(height, r.Bottom); ++y)
        std::fill_n(FRegionMask.begin() + static_cast<std::ptrdiff_t>(y) * width + std::max(0, r.Left),
                    std::max(0, std::min(width, r.Right) - std::max(0, r.Left)), Byte(1));
  }
  const Byte cutoff = FPerPixel ? ShapeCutoff : 0;
  bool changed = !FShaped;
  if (Whole || FMask.size() != static_cast<size_t>(width) * height) {
    FMask.clear();
    changed |=
        UpdateAlphaMask(FMask, Source.GetBits(), width, height, TRect(0, 0, width, height), cutoff, FRegionMask.data());
    return true;
  }
  for (const TRect& area : Areas)
    changed |= UpdateAlphaMask(FMask, Source.GetBits(), width, height, area, cutoff, FRegionMask.data());
  return changed;
}

void TSdlWindow::ApplyShape() {
  int width = 0, height = 0;
  SDL_GetWindowSize(FWindow, &width, &height);
  // The desktop's size may lag behind the layer's for a moment; shape once they agree.
  if (FMask.size() != static_cast<size_t>(width) * height) return;
  SDL_Surface* shape = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shape) return;
  SDL_LockSurface(shape);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<Byte*>(shape->pixels) + static_cast<size_t>(y) * shape->pitch);
    const Byte* mask = FMask.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) row[x] = mask[x] ? 0xFFFFFFFFu : 0;
  }
  SDL_UnlockSurface(shape);
  SDL_WindowShapeMode mode;
  mode.mode = ShapeModeBinarizeAlpha;
  mode.parameters.binarizationCutoff = 128;
  if (SDL_SetWindowShape(FWindow, shape, &mode) == 0) {
    FShaped = FPerPixel || FHasRegion;
    FShapeSet = true;
    FShapeDirty = false;
  }
  SDL_FreeSurface(shape);
  // Shaping may move the window back to where it was when SDL last resized it.
  if (TRect r; GetWindowRect(FHandle, r)) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(FWindow, &x, &y);
    if (x != r.Left || y != r.Top) {
      FRequested.push_back(r);
      SDL_SetWindowPosition(FWindow, r.Left, r.Top);
    }
  }
}

// A notification of a position asked for is an echo: it is ignored while a newer request is on
// its way. The newest request's echo still places the layer's window, which may have followed
// the desktop somewhere else meanwhile (a window manager places a window before it honours the
// position asked for).
bool TSdlWindow::IsEcho(const std::function<bool(const TRect&)>& Matches) {
  for (auto it = FRequested.begin(); it != FRequested.end(); ++it)
    if (Matches(*it)) {
      const bool newest = std::next(it) == FRequested.end();
      FRequested.erase(FRequested.begin(), it);  // older requests were overtaken
      return !newest;
    }
  return false;
}

void TSdlWindow::DesktopMoved(TPoint Position) {
  if (IsEcho([&](const TRect& R) { return R.TopLeft() == Position; })) return;
  TRect r;
  if (!GetWindowRect(FHandle, r) || r.TopLeft() == Position) return;
  FApplyingDesktop = true;
  HWND handle = FHandle;
  SetWindowPos(handle, nullptr, Position.X, Position.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The window may be gone now; only touch it through the backend's lookup.
  if (IsWindow(handle)) FApplyingDesktop = false;
}

void TSdlWindow::DesktopResized(TSize Size) {
  FNeedFull = true;
  if (IsEcho([&](const TRect& R) { return R.Width() == Size.cx && R.Height() == Size.cy; })) return;
  TRect r;
  if (!GetWindowRect(FHandle, r) || (r.Width() == Size.cx && r.Height() == Size.cy)) return;
  FApplyingDesktop = true;
  HWND handle = FHandle;
  SetWindowPos(handle, nullptr, 0, 0, Size.cx, Size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (IsWindow(handle)) FApplyingDesktop = false;
}

// ---- TSdlBackend -----------------------------------------------------------------------------

TSdlBackend::TSdlBackend() {
  // While SDL's own wait blocks, each event queued meanwhile (the X input it reads itself too)
  // has SDL send a wake-up message to the window created last, over a second X connection. The
  // UI thread may destroy that window (a popup the very click closes) over the first connection,
  // and the server, which orders nothing across connections, may do that first: the message
  // fails as BadWindow, which Xlib ends the process for, and a wake from another thread is lost.
  // On X11 the backend waits itself, on SDL's connection and on an eventfd that Wake writes.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0) {
    FWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  FWakeEvent = SDL_RegisterEvents(1);
  // The X events come along too: an exposure's serial tells whether a frame pushed since covers it.
  if (FWakeFd >= 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  FBridge.SetText = [this](const String& Text) { ClipboardSetText(Text); };
  FBridge.GetText = [this](String& Text) { return ClipboardGetText(Text); };
  FBridge.SetFiles = [this](const std::vector<String>& Files) { ClipboardSetFiles(Files); };
  if (FWakeFd >= 0) {
    FBridge.Publish = [this](const TClipboardContent& Content) { ClipboardPublish(Content); };
    FBridge.Fetch = [this](const std::vector<String>& Names, TClipboardContent& Content) {
      return ClipboardFetch(Names, Content);
    };
    FBridge.Ready = [this] { return ClipboardReady(); };
  }
  SetClipboardBridge(&FBridge);
  FDrags = TSdlDesktopDrags::Open();
  FLastFlush = SDL_GetTicks64();
}

TSdlBackend::~TSdlBackend() {
  FDrags.reset();
  SetClipboardBridge(nullptr);
  FSelection.reset();
  SDL_SetCursor(SDL_GetDefaultCursor());
  for (SDL_Cursor*& cursor : FSystemCursors) SDL_FreeCursor(cursor);
  SDL_FreeCursor(FImageCursor);
  SdlX11::ReleaseFramebuffers();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (FWakeFd >= 0) close(FWakeFd);
}

// SDL's displays as monitors: on the thread that opened the display too, before the backend is made.
std::vector<TMonitorDesc> ListMonitors() {
  std::vector<TMonitorDesc> monitors;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect bounds, usable;
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &usable) != 0 || usable.w <= 0 || usable.h <= 0) usable = bounds;
    float dpi = 0;
    if (SDL_GetDisplayDPI(i, nullptr, &dpi, nullptr) != 0) dpi = 0;
    TMonitorDesc m;
    m.Bounds = TRect(bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h);
    m.WorkArea = TRect(usable.x, usable.y, usable.x + usable.w, usable.y + usable.h);
    m.Dpi = SnapDpi(dpi);
    m.Primary = i == 0;  // SDL lists the primary display first
    const char* name = SDL_GetDisplayName(i);
    m.Name = name && *name ? UTF8ToString(name) : UTF8ToString("DISPLAY" + std::to_string(i + 1));
    monitors.push_back(m);
  }
  if (monitors.empty()) {
    TMonitorDesc m;
    m.Bounds = m.WorkArea = TRect(0, 0, 1920, 1080);
    m.Primary = true;
    m.Name = u"DISPLAY1";
    monitors.push_back(m);
  }
  return monitors;
}

std::vector<TMonitorDesc> TSdlBackend::GetMonitors() { return ListMonitors(); }

std::unique_ptr<TNativeWindow> TSdlBackend::CreateNativeWindow(HWND Window) {
  const DWORD style = static_cast<DWORD>(GetWindowLong(Window, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(GetWindowLong(Window, GWL_EXSTYLE));
  // A window owned by a hidden one (an application's own hidden window) still gets a task-bar entry.
  const HWND owner = GetWindow(Window, GW_OWNER);
  const TWindowTraits traits = WindowTraits(style, exStyle, GetClassStyle(Window), owner && IsWindowVisible(owner));
  // The window layer draws no frame around a top-level window: a captioned one gets the window
  // manager's (with its title), the others none.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!traits.Framed) flags |= SDL_WINDOW_BORDERLESS;
  if (traits.PopupMenu) flags |= SDL_WINDOW_POPUP_MENU;
  if (traits.Tooltip) flags |= SDL_WINDOW_TOOLTIP;
  if (traits.Utility) flags |= SDL_WINDOW_UTILITY;
  if (traits.SkipTaskbar || traits.PopupMenu || traits.Tooltip) flags |= SDL_WINDOW_SKIP_TASKBAR;
  if (traits.Topmost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
  TRect r;
  GetWindowRect(Window, r);
  const int width = std::max(1, r.Width());
  const int height = std::max(1, r.Height());
  const std::string title = StringToUTF8(GetWindowText(Window));
  // Every window can take a shape (regions, per-pixel alpha) when the display offers shaping.
  // A shaped window is created off-screen at (0, 0) requested: SetBounds places it.
  bool shapeable = true;
  SDL_Window* native =
      SDL_CreateShapedWindow(title.c_str(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), flags);
  if (!native) {
    shapeable = false;
    native = SDL_CreateWindow(title.c_str(), r.Left, r.Top, width, height, flags);
  }
  if (!native) return nullptr;  // the window works on without a desktop side
  // SDL makes every shaped window borderless. Bordering it writes SDL's frame hints (all
  // decorations): the window's own replace them after (TSdlWindow's constructor).
  if (traits.Framed) SDL_SetWindowBordered(native, SDL_TRUE);
  if (traits.Resizable) SDL_SetWindowResizable(native, SDL_TRUE);
  const bool activates = !traits.PopupMenu && !traits.Tooltip && !(exStyle & WS_EX_NOACTIVATE);
  if (FWakeFd >= 0 && FDisplayFd < 0) {
    FDisplay = SdlX11::DisplayOf(native);
    FDisplayFd = SdlX11::ConnectionFd(FDisplay);
  }
  if (FDrags) FDrags->AddWindow(native);
  auto result =
      std::make_unique<TSdlWindow>(*this, Window, native, shapeable, activates, traits.Framed, traits.Resizable);
  result->SetTitle(UTF8ToString(title));
  return result;
}

void TSdlBackend::Unregister(TSdlWindow* Window) {
  FWindows.erase(SDL_GetWindowID(Window->Window()));
  if (FLastRaised == Window->Window()) FLastRaised = nullptr;
  if (FKeyboardFocus == Window->Window()) {
    FKeyboardFocus = nullptr;
    FFocusWindowGone = true;  // the desktop's focus went with it: decided anew on the next pump
  }
}

TPoint TSdlBackend::ToScreen(Uint32 WindowId, int X, int Y) const {
  if (SDL_Window* window = SDL_GetWindowFromID(WindowId)) {
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    return TPoint(x + X, y + Y);
  }
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  return TPoint(x, y);
}

TPoint TSdlBackend::PointerToScreen(Uint32 WindowId, int X, int Y, bool Button) {
  const bool known = FPointer.Valid && FPointer.Button == Button && (Button || (FPointer.X == X && FPointer.Y == Y));
  FPointer.Valid = false;
  return known ? FPointer.Root : ToScreen(WindowId, X, Y);
}

// SDL does not say where a drop happened: the pointer is there, as far as SDL knows it (its
// global position can lag behind); a position outside the window dropped on gives the window's
// centre.
TPoint TSdlBackend::DropPoint(Uint32 WindowId) const {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  SDL_Window* window = SDL_GetWindowFromID(WindowId);
  if (!window) return TPoint(x, y);
  int left = 0, top = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window, &left, &top);
  SDL_GetWindowSize(window, &width, &height);
  const TRect bounds(left, top, left + width, top + height);
  if (bounds.Contains(TPoint(x, y))) return TPoint(x, y);
  if (SDL_GetMouseFocus() == window) {
    SDL_GetMouseState(&x, &y);
    if (bounds.Contains(TPoint(left + x, top + y))) return TPoint(left + x, top + y);
  }
  return bounds.CenterPoint();
}

void TSdlBackend::PumpEvents() {
  // The layer pumps once for every message it takes: one look at the wake and the side
  // connections instead of a read of each (XPending reads its socket even when nothing came).
  const bool selectionQuiet = FSelection && FSelection->Quiet();
  const bool dragsQuiet = FDrags && FDrags->Quiet();
  const Uint64 now = SDL_GetTicks64();
  const bool displayQuiet =
      FDisplayFd >= 0 && now - FLastSdlPump < SdlPumpIntervalMs && SdlX11::ConnectionQuiet(FDisplay);
  pollfd fds[4] = {{FWakeFd, POLLIN, 0},
                   {selectionQuiet ? FSelection->Fd() : -1, POLLIN, 0},
                   {dragsQuiet ? FDrags->Fd() : -1, POLLIN, 0},
                   {displayQuiet ? FDisplayFd : -1, POLLIN, 0}};
  if (FWakeFd >= 0 || selectionQuiet || dragsQuiet) {
    while (poll(fds, 4, 0) < 0 && errno == EINTR) {
    }
  }
  if (FWakeFd >= 0 && (FWakePending || fds[0].revents != 0)) {
    // Emptied before the flag clears: a wake in between finds the flag set and writes nothing,
    // but its message was queued before it, and the layer looks at its queues after this.
    uint64_t count = 0;
    while (read(FWakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
    FWakePending = false;
  }
  if (FSelection && (!selectionQuiet || fds[1].revents != 0)) FSelection->Pump();
  SDL_Event event;
  if (displayQuiet && fds[3].revents == 0) {
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) Handle(event);
  } else {
    FLastSdlPump = now;
    while (SDL_PollEvent(&event)) Handle(event);
  }
  if (FDrags && (!dragsQuiet || fds[2].revents != 0)) FDrags->Process();
  if (FFollowMaximized) {
    FFollowMaximized = false;
    for (const auto& [id, window] : std::vector(FWindows.begin(), FWindows.end()))
      if (FindWindow(id) == window && window->FollowMaximized()) FFollowMaximized = true;
  }
  SyncKeyboardFocus();
  SyncCapture();
  // Pushes are spaced while the UI thread stays busy, but a window waiting for its first frame is
  // mapped as soon as that frame is painted: a window shown before long work (an operation's
  // progress) is on the desktop during that work, not only after it.
  bool due = SDL_GetTicks64() - FLastFlush >= FlushIntervalMs;
  for (auto it = FWindows.begin(); !due && it != FWindows.end(); ++it) due = it->second->FirstFrameReady();
  if (due) FlushAll();
}

void TSdlBackend::Wait(Int64 TimeoutMs) {
  FlushAll();
  if (FDrags && FDrags->Ticking())
    TimeoutMs = TimeoutMs < 0 ? TSdlDesktopDrags::TickMs() : std::min<Int64>(TimeoutMs, TSdlDesktopDrags::TickMs());
  if (TimeoutMs == 0) return;
  if (FWakeFd >= 0) {
    // SDL reads what the connection holds and sends what we asked; what it queued is the layer's
    // to take, and otherwise the connection or a wake ends the wait.
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || (FSelection && FSelection->Pending()) ||
        (FDrags && FDrags->Pending()))
      return;
    // poll skips the entries whose descriptor is negative.
    pollfd fds[4] = {{FWakeFd, POLLIN, 0},
                     {FSelection ? FSelection->Fd() : -1, POLLIN, 0},
                     {FDisplayFd, POLLIN, 0},
                     {FDrags ? FDrags->Fd() : -1, POLLIN, 0}};
    poll(fds, 4, TimeoutMs < 0 ? -1 : static_cast<int>(std::min<Int64>(TimeoutMs, INT_MAX)));
    return;
  }
  // The event stays queued; PumpEvents takes it.
  if (TimeoutMs < 0)
    SDL_WaitEvent(nullptr);
  else
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<Int64>(TimeoutMs, INT_MAX)));
}

void TSdlBackend::Wake() {
  // One wake event in the queue is enough; PumpEvents clears the flag before the layer looks
  // at its queues, so a wake that finds it set is never lost.
  if (FWakePending.exchange(true)) return;
  if (FWakeFd >= 0) {
    const uint64_t one = 1;
    while (write(FWakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    return;
  }
  SDL_Event event;
  SDL_zero(event);
  event.type = FWakeEvent;
  if (SDL_PushEvent(&event) != 1) FWakePending = false;
}

void TSdlBackend::CursorMoved(TPoint Point) { SDL_WarpMouseGlobal(Point.X, Point.Y); }

bool TSdlBackend::PointerOutside(TPoint& Point) {
  // Over one of our windows its motion events say where the pointer is.
  if (SDL_GetMouseFocus() != nullptr) return false;
  int x = 0, y = 0;
  void* display = FWindows.empty() ? nullptr : SdlX11::DisplayOf(FWindows.begin()->second->Window());
  if (!SdlX11::QueryPointer(display, x, y)) SDL_GetGlobalMouseState(&x, &y);
  Point = TPoint(x, y);
  return true;
}

bool TSdlBackend::ReadScreen(const TRect& Rect, std::vector<uint32_t>& Pixels) {
  // The X server holds what the screen shows; our own pixels reach it first, in order on the
  // same connection.
  FlushAll();
  if (FWindows.empty()) return false;
  void* display = SdlX11::DisplayOf(FWindows.begin()->second->Window());
  return SdlX11::ReadRoot(display, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Pixels);
}

bool TSdlBackend::ForeignForeground(TForeignWindowInfo& Info) {
  if (FWindows.empty()) return false;
  std::vector<unsigned long> own;
  for (const auto& [id, window] : FWindows) own.push_back(SdlX11::XWindowOf(window->Window()));
  SdlX11::TForeignWindow foreign;
  if (!SdlX11::ForeignActiveWindow(SdlX11::DisplayOf(FWindows.begin()->second->Window()), own, foreign)) return false;
  Info.Bounds = TRect(foreign.X, foreign.Y, foreign.X + foreign.Width, foreign.Y + foreign.Height);
  Info.FullScreen = foreign.FullScreen;
  Info.Desktop = foreign.Desktop;
  return true;
}

int TSdlBackend::ShownCursorHeightMargin() {
  if (FWindows.empty()) return -1;
  return SdlX11::ShownCursorHeightMargin(SdlX11::DisplayOf(FWindows.begin()->second->Window()));
}

std::vector<Integer> TSdlBackend::WindowClassProcesses(StringView ClassName) {
  std::vector<Integer> pids;
  if (FWindows.empty()) return pids;
  void* display = SdlX11::DisplayOf(FWindows.begin()->second->Window());
  for (const long pid : SdlX11::ClientProcesses(display, StringToUTF8(ClassName)))
    pids.push_back(static_cast<Integer>(pid));
  return pids;
}

void TSdlBackend::Handle(const SDL_Event& Event) {
  switch (Event.type) {
    case SDL_MOUSEMOTION:
      InputMouseMove(PointerToScreen(Event.motion.windowID, Event.motion.x, Event.motion.y, false));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      TMouseButton button;
      switch (Event.button.button) {
        case SDL_BUTTON_LEFT:
          button = TMouseButton::Left;
          break;
        case SDL_BUTTON_RIGHT:
          button = TMouseButton::Right;
          break;
        case SDL_BUTTON_MIDDLE:
          button = TMouseButton::Middle;
          break;
        case SDL_BUTTON_X1:
          button = TMouseButton::X1;
          break;
        case SDL_BUTTON_X2:
          button = TMouseButton::X2;
          break;
        default:
          return;
      }
      InputMouseButton(button, Event.type == SDL_MOUSEBUTTONDOWN,
                       PointerToScreen(Event.button.windowID, Event.button.x, Event.button.y, true));
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Fingers come in fractions of the window they touch; the window layer turns them into
      // gestures or the mouse input they stand for. A touch pad's fingers move the pointer as well:
      // only a touch screen's are touches.
      SDL_Window* window = SDL_GetWindowFromID(Event.tfinger.windowID);
      if (!window || SDL_GetTouchDeviceType(Event.tfinger.touchId) != SDL_TOUCH_DEVICE_DIRECT) break;
      int w = 0, h = 0;
      SDL_GetWindowSize(window, &w, &h);
      const TTouchPhase phase = Event.type == SDL_FINGERDOWN   ? TTouchPhase::Down
                                : Event.type == SDL_FINGERUP ? TTouchPhase::Up
                                                             : TTouchPhase::Move;
      InputTouch(static_cast<Int64>(Event.tfinger.fingerId), phase,
                 ToScreen(Event.tfinger.windowID, static_cast<int>(std::lround(Event.tfinger.x * w)),
                          static_cast<int>(std::lround(Event.tfinger.y * h))));
      break;
    }
    case SDL_MOUSEWHEEL: {
      const float sign = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      const TPoint at = ToScreen(Event.wheel.windowID, Event.wheel.mouseX, Event.wheel.mouseY);
      // Fractions of a notch (touch pads) add up until they make whole wheel units.
      FWheelY += Event.wheel.preciseY * sign * WHEEL_DELTA;
      FWheelX += Event.wheel.preciseX * sign * WHEEL_DELTA;
      if (const int delta = static_cast<int>(FWheelY); delta != 0) {
        FWheelY -= static_cast<float>(delta);
        InputMouseWheel(delta, false, at);
      }
      if (const int delta = static_cast<int>(FWheelX); delta != 0) {
        FWheelX -= static_cast<float>(delta);
        InputMouseWheel(delta, true, at);
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keysym& key = Event.key.keysym;
      if (Event.type == SDL_KEYDOWN) FPressMods = static_cast<SDL_Keymod>(key.mod);
      const WORD vk = VirtualKey(key.sym, key.scancode, (key.mod & KMOD_NUM) != 0);
      if (!vk) break;
      const bool down = Event.type == SDL_KEYDOWN;
      const Char character = down ? KeyCharacter(vk, key.sym, (key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0,
                                                 (key.mod & KMOD_ALT) != 0, (key.mod & KMOD_CAPS) != 0)
                                  : 0;
      InputKey(vk, down, character, Event.key.repeat != 0);
      break;
    }
    case SDL_TEXTINPUT: {
      if (AcceptsText((FPressMods & KMOD_CTRL) != 0, (FPressMods & KMOD_ALT) != 0))
        InputText(UTF8ToString(Event.text.text));
      break;
    }
    case SDL_WINDOWEVENT:
      HandleWindowEvent(Event.window);
      break;
    case SDL_SYSWMEVENT: {
      // SDL hands the server's event on before the input it makes of it.
      FPointer.Valid =
          SdlX11::PointerOf(Event.syswm.msg, FPointer.Button, FPointer.X, FPointer.Y, FPointer.Root.X, FPointer.Root.Y);
      unsigned long xWindow = 0, serial = 0;
      if (SdlX11::ExposureOf(Event.syswm.msg, xWindow, serial))
        for (const auto& [id, window] : FWindows)
          if (window->XWindow() == xWindow) window->Exposed(serial);
      break;
    }
    case SDL_DISPLAYEVENT:
      SetMonitors(GetMonitors());
      break;
    case SDL_DROPBEGIN:
      FDropFiles.clear();
      FDropWindow = Event.drop.windowID;
      break;
    case SDL_DROPFILE:
      if (Event.drop.file) {
        FDropFiles.push_back(UTF8ToString(Event.drop.file));
        SDL_free(Event.drop.file);
      }
      break;
    case SDL_DROPTEXT:
      SDL_free(Event.drop.file);
      break;
    case SDL_DROPCOMPLETE: {
      std::vector<String> files = std::move(FDropFiles);
      FDropFiles.clear();
      if (files.empty()) break;
      DropFilesFromDesktop(files, DropPoint(Event.drop.windowID ? Event.drop.windowID : FDropWindow));
      break;
    }
    default:
      if (Event.type == FWakeEvent) FWakePending = false;
      break;
  }
}

void TSdlBackend::HandleWindowEvent(const SDL_WindowEvent& Event) {
  TSdlWindow* window = FindWindow(Event.windowID);
  if (!window) return;
  const HWND handle = window->Handle();
  switch (Event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      if (window->TakeExposures()) window->Repaint();
      break;
    case SDL_WINDOWEVENT_MOVED:
      window->DesktopMoved(TPoint(Event.data1, Event.data2));
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      window->DesktopResized(TSize{Event.data1, Event.data2});
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!IsIconic(handle)) PostMessage(handle, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (!IsZoomed(handle)) PostMessage(handle, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (IsIconic(handle) || IsZoomed(handle)) PostMessage(handle, WM_SYSCOMMAND, SC_RESTORE, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      PostMessage(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_LEAVE:
      // The pointer went to the desktop: the window under the old position learns it left.
      if (!SDL_GetMouseState(nullptr, nullptr) && !GetCapture()) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        InputMouseMove(TPoint(x, y));
      }
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      SetMonitors(GetMonitors());
      break;
    default:
      break;
  }
}

// The desktop's keyboard focus decides which of our windows is active, and whether the
// application is.
void TSdlBackend::SyncKeyboardFocus() {
  SDL_Window* focus = SDL_GetKeyboardFocus();
  if (focus == FKeyboardFocus && !FFocusWindowGone) return;
  FFocusWindowGone = false;
  FKeyboardFocus = focus;
  if (ReclaimFocus(focus)) return;
  if (!focus) {
    if (GetActiveWindow()) InputAppActivation(false);
    return;
  }
  TSdlWindow* window = FindWindow(SDL_GetWindowID(focus));
  if (!window || !window->Activates()) return;
  HWND target = window->Handle();
  // A window disabled by a modal dialog, or shown behind it while it runs (SDL gives the keyboard
  // to every window it maps without a window manager), hands the activation to the dialog.
  if (!IsWindowEnabled(target)) {
    target = GetWindow(target, GW_ENABLEDPOPUP);
    if (!target) return;
  } else if (HWND modal = GetModalWindowInFront(target)) {
    target = modal;
  }
  if (GetActiveWindow() != target) SetActiveWindow(target);
}

// Without a window manager nobody hands the desktop's keyboard focus on: it falls to nowhere when
// the window that held it goes away (a closed dialog), and a window that does not activate may
// hold it. The layer's active window takes it back. True when it was asked to.
bool TSdlBackend::ReclaimFocus(SDL_Window* Focus) {
  if (Focus) {
    const TSdlWindow* holder = FindWindow(SDL_GetWindowID(Focus));
    if (!holder || holder->Activates()) return false;
  }
  // The active window, or when it went away with the focus (a closed dialog) the front one.
  const TSdlWindow* window = nullptr;
  auto takes = [&](HWND Handle) {
    SDL_Window* native = Handle ? NativeOf(Handle) : nullptr;
    const TSdlWindow* w = native ? FindWindow(SDL_GetWindowID(native)) : nullptr;
    if (!w || !w->IsShown() || !w->Activates() || !IsWindowEnabled(Handle)) return false;
    window = w;
    return true;
  };
  if (!takes(GetActiveWindow()))
    EnumWindows([&](HWND h) { return IsWindowVisible(h) && !IsIconic(h) && takes(h) ? 0 : 1; });
  SDL_Window* native = window ? window->Window() : nullptr;
  if (!native || native == Focus) return false;
  void* display = SdlX11::DisplayOf(native);
  if (!display || SdlX11::HasWindowManager(display)) return false;
  // A focus on another program's window is that program's.
  if (!Focus && !SdlX11::FocusIsNowhere(display)) return false;
  if (GetActiveWindow() != window->Handle()) SetActiveWindow(window->Handle());
  return SDL_SetWindowInputFocus(native) == 0;
}

// The desktop's pointer is captured while the layer captures it or a button is held. SDL's own
// capture on a press is off: it grabbed and let go within the one read that brought a click, two
// round trips each way. A capture the layer takes while button messages still wait in its queue
// waits for them: a click's release gives it back before the desktop needs to know.
void TSdlBackend::SyncCapture() {
  const bool held = SDL_GetMouseState(nullptr, nullptr) != 0;
  const bool want = held || GetCapture() != nullptr;
  if (want == FCaptured) return;
  if (want && !held && (GetQueueStatus(QS_MOUSEBUTTON) >> 16) != 0) return;
  FCaptured = want;
  SDL_CaptureMouse(want ? SDL_TRUE : SDL_FALSE);  // fails harmlessly without keyboard focus
}

void TSdlBackend::FlushAll() {
  FLastFlush = SDL_GetTicks64();
  if (FRestack) RaiseFront();
  // Flushing reads the layer's surfaces and calls SDL only: no window goes away meanwhile.
  for (auto& [id, window] : FWindows) window->Flush();
}

// The front window of the layer's order comes to the front of the desktop's, unless it is an
// unmanaged popup (those are above everything already) or the application is not the active one
// (a window of a program in the background does not take the desktop's focus).
void TSdlBackend::RaiseFront() {
  FRestack = false;
  if (!GetActiveWindow()) return;
  HWND front = nullptr;
  EnumWindows([&](HWND h) {
    if (!IsWindowVisible(h) || IsIconic(h)) return 1;
    front = h;
    return 0;
  });
  if (!front) return;
  for (auto& [id, window] : FWindows)
    if (window->Handle() == front) {
      if (window->Activates() && window->IsShown() && FLastRaised != window->Window()) {
        FLastRaised = window->Window();
        SDL_RaiseWindow(window->Window());
      }
      return;
    }
}

void TSdlBackend::ShowCursorFor(HCURSOR Cursor) {
  if (!Cursor) {
    FCursorHidden = true;
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  if (FCursorHidden) {
    FCursorHidden = false;
    SDL_ShowCursor(SDL_ENABLE);
  }
  TCursorImage image;
  if (!GetCursorId(Cursor) && GetCursorImage(Cursor, image) && image.Width > 0 && image.Height > 0) {
    const size_t count = static_cast<size_t>(image.Width) * image.Height;
    // A handle may be reused for another image after DestroyCursor: compare the pixels too.
    if (Cursor == FImageCursorHandle && FImageCursor && FImageCursorPixels.size() == count &&
        std::equal(FImageCursorPixels.begin(), FImageCursorPixels.end(), image.Pixels)) {
      SDL_SetCursor(FImageCursor);
      return;
    }
    std::vector<uint32_t> straight(count);
    for (size_t i = 0; i < count; ++i) straight[i] = Unpremultiply(image.Pixels[i]);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(straight.data(), image.Width, image.Height, 32,
                                                              image.Width * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Cursor* cursor = surface ? SDL_CreateColorCursor(surface, image.HotX, image.HotY) : nullptr;
    SDL_FreeSurface(surface);
    if (cursor) {
      SDL_SetCursor(cursor);
      SDL_FreeCursor(FImageCursor);
      FImageCursor = cursor;
      FImageCursorHandle = Cursor;
      FImageCursorPixels.assign(image.Pixels, image.Pixels + count);
      return;
    }
  }
  const int shape = SystemCursor(GetCursorId(Cursor));
  if (!FSystemCursors[shape]) FSystemCursors[shape] = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(shape));
  if (FSystemCursors[shape]) SDL_SetCursor(FSystemCursors[shape]);
}

bool IsUiThread() { return GetCurrentThreadId() == GetUiThreadId(); }

void TSdlBackend::ClipboardSetText(const String& Text) {
  if (!IsUiThread()) return;  // the desktop's clipboard is served by the UI thread only
  FTextPublished = true;
  FFilesText.clear();
  SDL_SetClipboardText(StringToUTF8(TextToDesktop(Text)).c_str());
}

bool TSdlBackend::ClipboardGetText(String& Text) {
  // Opening the clipboard starts a session: what its closing publishes is decided anew.
  FTextPublished = false;
  if (!IsUiThread() || !SDL_HasClipboardText()) return false;
  char* utf8 = SDL_GetClipboardText();
  if (!utf8) return false;
  const String text = UTF8ToString(utf8);
  SDL_free(utf8);
  // Our own file list as text: the process's clipboard (with the files) is the newer one.
  if (!FFilesText.empty() && text == FFilesText) return false;
  Text = TextFromDesktop(text);
  return true;
}

void TSdlBackend::ClipboardSetFiles(const std::vector<String>& Files) {
  // SDL offers the desktop text only: a file list goes as its names, one a line, unless the
  // clipboard's text went out with it.
  if (!IsUiThread() || Files.empty() || FTextPublished) return;
  FFilesText = FileListText(Files);
  SDL_SetClipboardText(StringToUTF8(FFilesText).c_str());
}

void TSdlBackend::ClipboardPublish(const TClipboardContent& Content) {
  if (!IsUiThread()) return;
  // A file list without text goes to a program that pastes text as its names, one a line.
  const bool hasText = Content.HasText || !Content.Files.empty();
  const String text = Content.HasText ? TextToDesktop(Content.Text) : FileListText(Content.Files);
  SdlX11::TSelection::TTargets targets;
  for (const auto& [name, bytes] : Content.Named) targets.emplace_back(StringToUTF8(name), bytes);
  if (SdlX11::TSelection* selection = Selection()) selection->Own(hasText, StringToUTF8(text), std::move(targets));
}

bool TSdlBackend::ClipboardFetch(const std::vector<String>& Names, TClipboardContent& Content) {
  if (!IsUiThread()) return false;
  std::vector<std::string> wanted;
  for (const String& name : Names) wanted.push_back(StringToUTF8(name));
  bool hasText = false;
  std::string text;
  SdlX11::TSelection::TTargets targets;
  SdlX11::TSelection* selection = Selection();
  if (!selection || !selection->Fetch(wanted, hasText, text, targets)) return false;
  Content.HasText = hasText;
  if (hasText) Content.Text = TextFromDesktop(UTF8ToString(text));
  for (auto& [name, bytes] : targets) Content.Named.emplace_back(UTF8ToString(name), std::move(bytes));
  return true;
}

// The clipboard's lock is held: other threads ask only under it, and only the UI thread opens.
bool TSdlBackend::ClipboardReady() {
  // Before the first try another thread finds the calls serving, as they would once opened:
  // they do nothing off the UI thread either way.
  if (!FSelectionTried) return !IsUiThread() || Selection() != nullptr;
  return FSelection != nullptr;
}

SdlX11::TSelection* TSdlBackend::Selection() {
  if (!FSelectionTried && IsUiThread()) {
    FSelectionTried = true;
    FSelection = SdlX11::TSelection::Open();
  }
  return FSelection.get();
}

std::atomic<void (*)(const String&)> GDisplayRefused{nullptr};
std::atomic<void (*)()> GDisplayLost{nullptr};

}  // namespace

void SetSdlDisplayErrorHandlers(void (*Refused)(const String& Text), void (*Lost)()) {
  GDisplayRefused = Refused;
  GDisplayLost = Lost;
}

bool OpenSdlDisplay(String* Error) {
  // Before SDL opens the display: SDL keeps the handlers it finds and passes errors on to them.
  SdlX11::InstallErrorHandlers(
      [](const std::string& Text) {
        if (auto* refused = GDisplayRefused.load())
          refused(UTF8ToString(Text));
        else
          std::fprintf(stderr, "%s\n", Text.c_str());
      },
      [] {
        // The process ends right after: say why where nobody else does.
        if (auto* lost = GDisplayLost.load())
          lost();
        else
          std::fprintf(stderr, "the connection to the X server was lost\n");
      });
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The backend captures the pointer while a button is held itself (SyncCapture).
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // The window layer makes the mouse input of touches itself, after it knows whether they pan.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  // A desktop display only: SDL would otherwise fall back to drawing into nothing. A driver the
  // user names in SDL_VIDEODRIVER still wins.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (Error) *Error = UTF8ToString(SDL_GetError());
    return false;
  }
  // Plain X11 images, no GL under Xvfb. Wayland has no such images: SDL's windows get their
  // pixels through a renderer there, or none at all.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0)
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return true;
}

std::vector<TMonitorDesc> SdlMonitors() { return ListMonitors(); }

void ReleaseSdlThreadData() { SDL_TLSCleanup(); }

void InstallOpenedSdlBackend() { InstallDisplayBackend(std::make_unique<TSdlBackend>()); }

bool InstallSdlBackend(String* Error) {
  if (!OpenSdlDisplay(Error)) return false;
  InstallOpenedSdlBackend();
  return true;
}
