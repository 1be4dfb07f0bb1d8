/*
 * Stands in for a desktop so that a program can run without a screen and a test can drive it and
 * look at the result. The installed backend, tray and file chooser record what the window, tray
 * and dialog layers tell them, and the functions in Headless read those records or inject input as
 * if a user had given it. GTray, GChooser and the Natives map lead from the test functions to the
 * objects, which other layers own; without them the functions do nothing or return empty results.
 * Advance drives time: it sets the manual clock and lets RunFrame dispatch what became due.
 */
#include "os/backends/headless/OS.Headless.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "os/OS.Backend.h"
#include "os/OS.Surface.h"
#include "os/OS.Windows.h"

namespace {

class THeadlessWindow;

class THeadlessBackend : public TDisplayBackend {
 public:
  explicit THeadlessBackend(const THeadlessConfig& Config) : FConfig(Config) {
    // An empty list would leave no screen at all, so the default monitor takes its place before
    // anything can ask for it.
    if (FConfig.Monitors.empty()) FConfig.Monitors = THeadlessConfig::Single().Monitors;
    if (FConfig.ManualClock) {
      FClock = std::make_unique<TManualClock>();
      SetClock(FClock.get());
    }
  }
  ~THeadlessBackend() override {
    // Another clock may have been set since, so the clock is taken back only if it is still this
    // one. Otherwise SetClock(nullptr) would remove somebody else's clock. Without this step the
    // global clock would point into a destroyed backend.
    if (FClock && &GetClock() == FClock.get()) SetClock(nullptr);
  }

  std::vector<TMonitorDesc> GetMonitors() override { return FConfig.Monitors; }
  std::unique_ptr<TNativeWindow> CreateNativeWindow(HWND Window) override;

  // A negative timeout waits until Wake is called; zero or more waits at most that many
  // milliseconds of real time, whatever the manual clock says. FWoken remembers a Wake that comes
  // before the wait, so it is not lost, and it filters out spurious wakeups. Clearing it on return
  // merges several wakes into one.
  void Wait(Int64 TimeoutMs) override {
    std::unique_lock<std::mutex> lock(FLock);
    if (TimeoutMs < 0)
      FWake.wait(lock, [&] { return FWoken; });
    else
      FWake.wait_for(lock, std::chrono::milliseconds(TimeoutMs), [&] { return FWoken; });
    FWoken = false;
  }
  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FWoken = true;
    }
    FWake.notify_all();
  }

  bool ForeignForeground(TForeignWindowInfo& Info) override {
    if (!FForeign) return false;
    Info = *FForeign;
    return true;
  }

  TManualClock* Clock() { return FClock.get(); }
  // Not owned: each THeadlessWindow enters itself on construction and erases itself on
  // destruction. The windows hold a reference to the backend, so they must be destroyed before it.
  std::unordered_map<HWND, THeadlessWindow*> Natives;
  // Another program's foreground window, as a test sets it.
  std::optional<TForeignWindowInfo> FForeign;

 private:
  THeadlessConfig FConfig;
  std::unique_ptr<TManualClock> FClock;
  std::mutex FLock;
  std::condition_variable FWake;
  bool FWoken = false;
};

class THeadlessWindow : public TNativeWindow {
 public:
  THeadlessWindow(THeadlessBackend& Backend, HWND Window) : FBackend(Backend), FWindow(Window) {
    FBackend.Natives[Window] = this;
  }
  ~THeadlessWindow() override { FBackend.Natives.erase(FWindow); }
  void SetBounds(const TRect& ScreenRect) override { Bounds = ScreenRect; }
  void SetVisible(bool Value) override { Visible = Value; }
  // The pixels are not copied: WindowPixel and SavePng read them from the window layer's own
  // surface. Only the alpha settings are kept, for ScreenPixel to blend with, and the call is
  // counted.
  void Present(const TSurface&, const TRect&, Byte AAlpha, bool APerPixelAlpha) override {
    Alpha = AAlpha;
    PerPixelAlpha = APerPixelAlpha;
    ++Presents;
  }

  TRect Bounds;
  bool Visible = false;
  Byte Alpha = 255;
  bool PerPixelAlpha = false;
  int Presents = 0;

 private:
  THeadlessBackend& FBackend;
  HWND FWindow;
};

std::unique_ptr<TNativeWindow> THeadlessBackend::CreateNativeWindow(HWND Window) {
  return std::make_unique<THeadlessWindow>(*this, Window);
}

// Null when no backend or one of another type is installed, which the callers take as a reason to
// do nothing.
THeadlessBackend* Backend() { return dynamic_cast<THeadlessBackend*>(GetDisplayBackend()); }

THeadlessWindow* NativeOf(HWND Window) {
  THeadlessBackend* backend = Backend();
  if (!backend) return nullptr;
  auto it = backend->Natives.find(Window);
  return it == backend->Natives.end() ? nullptr : it->second;
}

// The Shift state is read at the time of the call, so a test that wants 'A' must have Shift down
// before it calls KeyDown. 'A' (65) without Shift gives 'a' (97). A shifted digit gives 0, because
// its character depends on the keyboard layout; a test passes such characters itself.
Char DerivedChar(WORD Vk) {
  const bool shift = GetAsyncKeyState(VK_SHIFT) < 0;
  if (Vk >= 'A' && Vk <= 'Z') return shift ? Char(Vk) : Char(Vk + 32);
  if (Vk >= '0' && Vk <= '9' && !shift) return Char(Vk);
  switch (Vk) {
    case VK_SPACE:
      return u' ';
    case VK_RETURN:
      return u'\r';
    case VK_TAB:
      return u'\t';
    case VK_BACK:
      return 8;
    case VK_ESCAPE:
      return 27;
  }
  return 0;
}

// Premultiplied source-over.
uint32_t Over(uint32_t Src, uint32_t Dst) {
  // Colours already contain their alpha, so only the destination is weighted, by 255 - a, with 127
  // added to round to nearest. Half-transparent red 0x80800000 over opaque blue 0xFF0000FF has a =
  // 128: blue becomes (255 * 127 + 127) / 255 = 127 and alpha 128 + 127 = 255, giving 0xFF80007F.
  // The cap at 255 keeps a colour larger than its alpha from spilling into the next channel.
  const uint32_t a = Src >> 24;
  if (a == 255) return Src;
  if (a == 0 && (Src & 0xFFFFFF) == 0) return Dst;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t s = (Src >> shift) & 0xFF;
    const uint32_t d = (Dst >> shift) & 0xFF;
    const uint32_t v = std::min<uint32_t>(255, s + (d * (255 - a) + 127) / 255);
    out |= v << shift;
  }
  return out;
}

// Scales alpha and colours alike, which keeps the pixel premultiplied: 0xFF804000 at Alpha 128
// becomes 0x80402000.
uint32_t Scale(uint32_t Pixel, Byte Alpha) {
  if (Alpha == 255) return Pixel;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= (((Pixel >> shift) & 0xFF) * Alpha + 127) / 255 << shift;
  return out;
}

}  // namespace

THeadlessConfig THeadlessConfig::Single(UINT Dpi) {
  THeadlessConfig c;
  TMonitorDesc m;
  m.Bounds = TRect(0, 0, 1920, 1080);
  m.WorkArea = TRect(0, 0, 1920, 1040);
  m.Dpi = Dpi;
  m.Primary = true;
  m.Name = u"HEADLESS1";
  c.Monitors.push_back(m);
  return c;
}

THeadlessConfig THeadlessConfig::Dual(UINT DpiLeft, UINT DpiRight) {
  THeadlessConfig c = Single(DpiLeft);
  TMonitorDesc m;
  m.Bounds = TRect(1920, 0, 3840, 1080);
  m.WorkArea = TRect(1920, 0, 3840, 1040);
  m.Dpi = DpiRight;
  m.Name = u"HEADLESS2";
  c.Monitors.push_back(m);
  return c;
}

namespace {

class THeadlessTray;
THeadlessTray* GTray = nullptr;  // owned by the tray layer while installed

// Keeps what it is told; tests read it and click on it.
class THeadlessTray : public TTrayHost {
 public:
  ~THeadlessTray() override {
    // A newer tray may already have taken the pointer; the comparison keeps the end of an older
    // one from clearing it.
    if (GTray == this) GTray = nullptr;
  }
  void IconChanged(const TTrayIconState& Icon) override {
    std::lock_guard lock(FLock);
    // A known key is replaced in place, so an icon that changes keeps its position; only a new key
    // goes to the end.
    for (TTrayIconState& known : FIcons)
      if (known.Key == Icon.Key) {
        known = Icon;
        return;
      }
    FIcons.push_back(Icon);
  }
  void IconRemoved(UInt64 Key) override {
    std::lock_guard lock(FLock);
    std::erase_if(FIcons, [Key](const TTrayIconState& I) { return I.Key == Key; });
  }
  void ShowBalloon(const TTrayBalloon& Balloon) override {
    std::lock_guard lock(FLock);
    FBalloons.push_back(Balloon);
  }
  // Returns a copy, so the caller can go through it without the lock while icons keep changing.
  std::vector<TTrayIconState> Icons() {
    std::lock_guard lock(FLock);
    return FIcons;
  }
  std::vector<TTrayBalloon> Balloons() {
    std::lock_guard lock(FLock);
    return FBalloons;
  }
  // The key of the icon (Window, ID); 0 for none.
  UInt64 KeyOf(HWND Window, UINT ID) {
    std::lock_guard lock(FLock);
    for (const TTrayIconState& icon : FIcons)
      if (icon.Window == Window && icon.ID == ID) return icon.Key;
    return 0;
  }
  bool HasBalloon(UInt64 Key) {
    std::lock_guard lock(FLock);
    return std::any_of(FBalloons.begin(), FBalloons.end(), [Key](const TTrayBalloon& B) { return B.Key == Key; });
  }

 private:
  std::mutex FLock;
  std::vector<TTrayIconState> FIcons;
  std::vector<TTrayBalloon> FBalloons;
};

// Beeps and file choosers: plain records, UI thread except beeps.
std::mutex GBeepsLock;
std::vector<UINT> GBeeps;

class THeadlessFileChooser;
THeadlessFileChooser* GChooser = nullptr;  // owned by the dialogs layer while installed

class THeadlessFileChooser : public TFileChooserHost {
 public:
  ~THeadlessFileChooser() override {
    if (GChooser == this) GChooser = nullptr;
  }
  TFileChooserAnswer Run(const TFileChooserRequest& Request) override {
    Requests.push_back(Request);
    // The record outlives the call, so it drops its KeepAlive and does not hold on to whatever
    // that refers to. The caller's request is left as it was.
    Requests.back().KeepAlive = nullptr;
    // A default answer stands for a chooser that is unavailable. Otherwise the front of the script
    // is copied before it is erased, so answers are used once and in the order queued.
    if (Script.empty()) return TFileChooserAnswer();
    TFileChooserAnswer answer = Script.front();
    Script.erase(Script.begin());
    return answer;
  }
  std::vector<TFileChooserAnswer> Script;
  std::vector<TFileChooserRequest> Requests;
};

}  // namespace

void InstallHeadlessBackend(const THeadlessConfig& Config) {
  InstallDisplayBackend(std::make_unique<THeadlessBackend>(Config));
  auto tray = std::make_unique<THeadlessTray>();
  THeadlessTray* installed = tray.get();
  InstallTrayHost(std::move(tray));
  GTray = installed;
  InstallMessageBeepSink([](UINT Type) {
    std::lock_guard lock(GBeepsLock);
    GBeeps.push_back(Type);
  });
  auto chooser = std::make_unique<THeadlessFileChooser>();
  GChooser = chooser.get();
  InstallFileChooserHost(std::move(chooser));
}

namespace Headless {

std::vector<TTrayIconState> TrayIcons() { return GTray ? GTray->Icons() : std::vector<TTrayIconState>(); }
std::vector<TTrayBalloon> TrayBalloons() { return GTray ? GTray->Balloons() : std::vector<TTrayBalloon>(); }

bool TrayClick(HWND Window, UINT ID, TPoint ScreenPoint) {
  // Key 0 means no such icon and ends the expression before TrayIconEvent is called. TrayMenu and
  // TrayBalloonClick work the same way.
  const UInt64 key = GTray ? GTray->KeyOf(Window, ID) : 0;
  return key && TrayIconEvent(key, TTrayEvent::Click, ScreenPoint);
}

bool TrayMenu(HWND Window, UINT ID, TPoint ScreenPoint) {
  const UInt64 key = GTray ? GTray->KeyOf(Window, ID) : 0;
  return key && TrayIconEvent(key, TTrayEvent::MenuRequest, ScreenPoint);
}

bool TrayBalloonClick(HWND Window, UINT ID) {
  const UInt64 key = GTray ? GTray->KeyOf(Window, ID) : 0;
  // Balloon records stay when their icon is removed, so both checks count: KeyOf finds an icon
  // that still exists, HasBalloon one that has shown a balloon.
  return key && GTray->HasBalloon(key) && TrayIconEvent(key, TTrayEvent::BalloonClick, TPoint());
}

std::vector<UINT> Beeps() {
  std::lock_guard lock(GBeepsLock);
  return GBeeps;
}

void ClearBeeps() {
  std::lock_guard lock(GBeepsLock);
  GBeeps.clear();
}

void SetForeignForeground(const TForeignWindowInfo* Info) {
  if (THeadlessBackend* backend = Backend()) {
    backend->FForeign.reset();
    // The information is copied, so the caller's structure may go away after the call.
    if (Info) backend->FForeign = *Info;
  }
}

void ScriptFileChooser(const TFileChooserAnswer& Answer) {
  if (GChooser) GChooser->Script.push_back(Answer);
}

std::vector<TFileChooserRequest> FileChooserRequests() {
  return GChooser ? GChooser->Requests : std::vector<TFileChooserRequest>();
}

void ClearFileChooser() {
  if (!GChooser) return;
  GChooser->Script.clear();
  GChooser->Requests.clear();
}

TManualClock* Clock() {
  THeadlessBackend* backend = Backend();
  return backend ? backend->Clock() : nullptr;
}

void MouseMove(TPoint P) { InputMouseMove(P); }
void MouseDown(TPoint P, TMouseButton B) { InputMouseButton(B, true, P); }
void MouseUp(TPoint P, TMouseButton B) { InputMouseButton(B, false, P); }

void Click(TPoint P, TMouseButton B) {
  MouseDown(P, B);
  MouseUp(P, B);
}

void DoubleClick(TPoint P, TMouseButton B) {
  Click(P, B);
  Click(P, B);
}

void Wheel(TPoint P, int Notches, bool Horizontal) { InputMouseWheel(Notches * WHEEL_DELTA, Horizontal, P); }

void KeyDown(WORD Vk, Char Character) { InputKey(Vk, true, Character ? Character : DerivedChar(Vk)); }
void KeyUp(WORD Vk) { InputKey(Vk, false); }

void KeyPress(WORD Vk, Char Character) {
  KeyDown(Vk, Character);
  KeyUp(Vk);
}

void TypeText(StringView Text) { InputText(Text); }

int RunUntilIdle(int MaxMessages) {
  int count = 0;
  MSG msg;
  // Looking without removing first is what lets WM_QUIT stay in the queue for an outer loop.
  // MaxMessages bounds the run when a handler keeps producing messages, such as a window that
  // invalidates itself in every paint.
  while (count < MaxMessages && PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) break;
    if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) break;
    TranslateMessage(msg);
    DispatchMessage(msg);
    ++count;
  }
  return count;
}

namespace {

// How far the clock moves while a window keeps repainting and no timer is due sooner.
constexpr UInt64 FrameMs = 16;

// RunUntilIdle for one moment of the clock, except that a window asking to be painted again
// before anything but paints came (a control that finds paint work in every paint) ends it: on a
// screen that paint waits for the next frame. Paint comes before timers, so the timers due are
// served at the end, or endless paint work would starve them.
void RunFrame() {
  // A second WM_PAINT for a window in this set ends the loop while the message is still waiting.
  // Advance then finds that paint and plans the next frame for it. Any other message empties the
  // set, because it may be a good reason to paint again.
  std::unordered_set<HWND> painted;  // since the last message that was not a paint
  MSG msg;
  for (int count = 0; count < 100000 && PeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE); ++count) {
    if (msg.message == WM_QUIT) return;
    if (msg.message != WM_PAINT)
      painted.clear();
    else if (!painted.insert(msg.hwnd).second)
      break;
    if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  // The clock stands still here, so this takes the timers due at this moment, including those the
  // loop above left behind when a paint ended it.
  while (PeekMessage(msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
}

}  // namespace

void Advance(UInt64 Ms) {
  TManualClock* clock = Clock();
  if (!clock) return;
  // From 0 with Ms = 50 and a 20 ms timer, the clock stops at 20, 40 and 50. If a window repaints
  // all the time and no timer is due sooner, it stops at 16, 32, 48 and 50. The RunFrame before
  // the loop serves what is already waiting at the old time.
  const UInt64 target = clock->NowMs() + Ms;
  RunFrame();
  for (;;) {
    const UInt64 now = clock->NowMs();
    UInt64 next = detail::NextTimerDue();
    MSG msg;
    if (PeekMessage(msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) next = std::min(next, now + FrameMs);
    // Whatever is left, the clock moves on: the advance always ends.
    next = std::max(next, now + 1);
    if (next > target) break;
    clock->SetNow(next);
    RunFrame();
  }
  // The last step seldom falls exactly on the target, so the clock is set to it and what is due
  // there is served.
  clock->SetNow(target);
  RunFrame();
}

uint32_t WindowPixel(HWND Window, TPoint Point) {
  HWND top = GetAncestor(Window, GA_ROOT);
  const TSurface* surface = GetWindowSurface(top);
  if (!surface) return 0;
  // Only the top-level window has a surface to read, so a child's point goes through screen
  // coordinates to that window's origin. For a top-level window the point already counts from the
  // window's corner, frame included.
  if (top != Window) {
    // Client coordinates of the child -> window coordinates of the top-level window.
    TRect topRect;
    GetWindowRect(top, topRect);
    ClientToScreen(Window, Point);
    Point -= topRect.TopLeft();
  }
  if (Point.X < 0 || Point.Y < 0 || Point.X >= surface->GetWidth() || Point.Y >= surface->GetHeight()) return 0;
  TSurface& s = const_cast<TSurface&>(*surface);
  s.BeginAccess();
  const uint32_t pixel = s.GetPixel(Point.X, Point.Y);
  s.EndAccess();
  return pixel;
}

uint32_t ScreenPixel(TPoint Point) {
  std::vector<HWND> tops;
  EnumWindows([&](HWND h) {
    tops.push_back(h);
    return 1;
  });
  uint32_t pixel = 0xFF000000u;
  // EnumWindows lists the front window first; going backwards lets each window be blended over
  // those behind it.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    HWND h = *it;
    if (!IsWindowVisible(h) || IsIconic(h)) continue;
    TRect r;
    GetWindowRect(h, r);
    if (!r.Contains(Point)) continue;
    uint32_t src = WindowPixel(h, Point - r.TopLeft());
    THeadlessWindow* native = NativeOf(h);
    const Byte alpha = native ? native->Alpha : 255;
    const bool layered = (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
    // Without per-pixel alpha the surface's alpha byte has no meaning and is set to 255. A white
    // layered window with constant alpha 128 then scales to 0x80808080 and gives 0xFF808080 over
    // the black desktop.
    if (!(layered && native && native->PerPixelAlpha)) src |= 0xFF000000u;  // opaque window
    pixel = Over(Scale(src, layered ? alpha : 255), pixel);
  }
  return pixel;
}

bool SavePng(HWND Window, const std::string& FileName) {
  const TSurface* surface = GetWindowSurface(Window);
  if (!surface || surface->IsEmpty()) return false;
  FILE* file = std::fopen(FileName.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const int width = surface->GetWidth();
  const int height = surface->GetHeight();
  std::vector<Byte> row(static_cast<size_t>(width) * 4);
  bool ok = false;
  // libpng reports an error by jumping back to this point, where setjmp then returns nonzero and
  // the block is skipped with ok still false.
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    TSurface& s = const_cast<TSurface&>(*surface);
    s.BeginAccess();
    for (int y = 0; y < height; ++y) {
      const uint32_t* line = s.GetScanLine(y);
      for (int x = 0; x < width; ++x) {
        const uint32_t p = line[x];
        const uint32_t a = p >> 24;
        // PNG stores straight alpha, so the colour is divided by it, rounded to nearest: c = 64 at
        // a = 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0 and avoids a division by
        // zero.
        auto unpremultiply = [&](uint32_t c) { return a ? static_cast<Byte>(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) : 0; };
        row[x * 4 + 0] = unpremultiply((p >> 16) & 0xFF);
        row[x * 4 + 1] = unpremultiply((p >> 8) & 0xFF);
        row[x * 4 + 2] = unpremultiply(p & 0xFF);
        row[x * 4 + 3] = static_cast<Byte>(a);
      }
      png_write_row(png, row.data());
    }
    s.EndAccess();
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered data and can fail on a full disk, so its result counts too. The file
  // is closed whether or not the picture was written.
  return std::fclose(file) == 0 && ok;
}

int PresentCount(HWND Window) {
  THeadlessWindow* native = NativeOf(Window);
  return native ? native->Presents : 0;
}

}  // namespace Headless
