/*
 * Turns the touches of one finger into either mouse input or WM_GESTURE messages. CookTouch drives
 * the touch: the first move past the drag threshold decides between a mouse drag and a pan,
 * according to the pan flags of the window under the finger, while a tap becomes a click. A pan
 * lifted fast enough glides on in GlideStep, called by a thread timer. The steps share GTouch,
 * which SendGesture clears when the target window is gone, so callers check its result before they
 * go on.
 */
#include "os/OS.Touch.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "os/OS.Monitors.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.Internal.h"
#include "os/OS.Windows.h"

using namespace detail;

namespace {

// Speeds in pixels per millisecond. A pan lifted faster than FlingSpeed glides on, slowing down
// with the time constant below, until it is slower than StopSpeed.
constexpr double FlingSpeed = 0.1;
constexpr double StopSpeed = 0.02;
constexpr double InertiaTimeConstantMs = 325;
constexpr UInt64 InertiaLimitMs = 3000;
constexpr UINT InertiaStepMs = 16;
// Moves closer in time than this add up before a speed is measured.
constexpr DWORD SpeedSampleMs = 8;

// Pending: the finger is down and has not yet moved far enough to decide. Mouse: the button press
// is queued and moves follow it. Pan: the finger drives gestures. Inertia: the finger is up and
// the timer drives them.
enum class TMode { None, Pending, Mouse, Pan, Inertia };

struct TTouch {
  TMode Mode = TMode::None;
  Int64 Finger = 0;
  HWND Target = nullptr;
  // Pan flags of the target, read once at touch down; 0 makes the touch act as the mouse.
  DWORD Want = 0;
  TPoint Origin;
  TPoint Last;  // the last location sent
  DWORD Instance = 0;
  DWORD Sequence = 0;
  // Speed of the pan, measured between samples.
  double SpeedX = 0, SpeedY = 0;
  TPoint SampleAt;
  DWORD SampleTime = 0;
  // The glide after the finger lifted.
  double GlideX = 0, GlideY = 0;
  UInt64 GlideStart = 0, GlideTick = 0;
  UINT_PTR Timer = 0;
};

TTouch GTouch;
DWORD GNextInstance = 1;

bool Wants(DWORD Bits) { return (GTouch.Want & Bits) == Bits; }

// The pan keeps to the directions the window pans in.
TPoint PanLocation(TPoint At) {
  // An axis the window does not pan in stays at the origin: with vertical panning only, a finger
  // going from (50, 80) to (57, 40) reports (50, 40). Speed is measured on this result, so the
  // glide keeps to the same axis.
  if (!Wants(GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY)) At.X = GTouch.Origin.X;
  if (!Wants(GC_PAN_WITH_SINGLE_FINGER_VERTICALLY)) At.Y = GTouch.Origin.Y;
  return At;
}

void StopTimer() {
  if (GTouch.Timer) KillTimer(nullptr, GTouch.Timer);
  GTouch.Timer = 0;
}

// False (and the touch forgotten) when the target window is gone.
bool SendGesture(DWORD Id, DWORD Flags, TPoint At, UInt64 Arguments = 0) {
  if (!Find(GTouch.Target)) {
    StopTimer();
    GTouch = TTouch();
    return false;
  }
  GESTUREINFO info;
  info.dwFlags = Flags;
  info.dwID = Id;
  info.hwndTarget = GTouch.Target;
  info.ptsLocation = At;
  info.dwInstanceID = GTouch.Instance;
  info.dwSequenceID = ++GTouch.Sequence;
  info.ullArguments = Arguments;
  // The window gets a pointer to this local, so lParam is valid only while the message is handled;
  // GetGestureInfo copies the data out.
  SendMessage(GTouch.Target, WM_GESTURE, Id, reinterpret_cast<LPARAM>(&info));
  return true;
}

void EndPan(TPoint At, DWORD Flags) {
  StopTimer();
  // The reset comes last because both messages take their target and instance from GTouch. When
  // one fails, SendGesture has already done the reset.
  if (SendGesture(GID_PAN, Flags | GF_END, At) && SendGesture(GID_END, 0, At)) GTouch = TTouch();
}

void GlideStep(HWND, UINT, UINT_PTR, DWORD) {
  if (GTouch.Mode != TMode::Inertia) return;
  const UInt64 now = GetClock().NowMs();
  const double elapsed = static_cast<double>(now - GTouch.GlideTick);
  GTouch.GlideTick = now;
  // Exact integration of a speed that decays exponentially over the step.
  const double decay = std::exp(-elapsed / InertiaTimeConstantMs);
  // At 1 pixel per ms, a 16 ms step has a decay of about 0.952 and moves about 15.6 pixels. The
  // glide position keeps its fractions, so rounding errors do not add up over the steps.
  GTouch.GlideX += GTouch.SpeedX * InertiaTimeConstantMs * (1 - decay);
  GTouch.GlideY += GTouch.SpeedY * InertiaTimeConstantMs * (1 - decay);
  GTouch.SpeedX *= decay;
  GTouch.SpeedY *= decay;
  const TPoint at(static_cast<int>(std::lround(GTouch.GlideX)), static_cast<int>(std::lround(GTouch.GlideY)));
  const bool done = std::hypot(GTouch.SpeedX, GTouch.SpeedY) < StopSpeed || now - GTouch.GlideStart >= InertiaLimitMs;
  if (done) {
    EndPan(at, GF_INERTIA);
    return;
  }
  if (at != GTouch.Last && SendGesture(GID_PAN, GF_INERTIA, at)) GTouch.Last = at;
}

void MeasureSpeed(TPoint At, DWORD Time) {
  // A finger that rested before it lifted measures no speed: it does not fling.
  const DWORD elapsed = Time - GTouch.SampleTime;
  // The old sample stays, so the next move is measured over the longer span: with a sample at time
  // 100, a move at 104 is skipped, and one at 110 lying 20 pixels from the sample gives 2 pixels
  // per ms.
  if (elapsed < SpeedSampleMs) return;
  GTouch.SpeedX = (At.X - GTouch.SampleAt.X) / static_cast<double>(elapsed);
  GTouch.SpeedY = (At.Y - GTouch.SampleAt.Y) / static_cast<double>(elapsed);
  GTouch.SampleAt = At;
  GTouch.SampleTime = Time;
}

void PanTo(TPoint At, DWORD Time) {
  const TPoint at = PanLocation(At);
  MeasureSpeed(at, Time);
  if (at != GTouch.Last && SendGesture(GID_PAN, 0, at)) GTouch.Last = at;
}

// The mouse input a touch stands for goes ahead of the input still queued.
void MouseInput(std::vector<TInputEvent> Events) {
  std::deque<TInputEvent>& input = WM().Input;
  input.insert(input.begin(), Events.begin(), Events.end());
}

void PressAt(std::vector<TInputEvent>& Events, TPoint At) {
  TPoint cursor;
  GetCursorPos(cursor);
  if (cursor != At) Events.push_back(MouseInputFromTouch(TInputKind::MouseMove, false, At));
  Events.push_back(MouseInputFromTouch(TInputKind::MouseButton, true, At));
}

void TouchDown(const TInputEvent& E) {
  // A new finger stops the glide; EndPan resets GTouch, so this touch can begin from None.
  if (GTouch.Mode == TMode::Inertia) EndPan(GTouch.Last, GF_INERTIA);
  if (GTouch.Mode != TMode::None) return;  // another finger is followed
  LRESULT hit = HTNOWHERE;
  TWindow* target = HitTest(E.Pt, &hit);
  if (!target) return;
  GTouch.Mode = TMode::Pending;
  GTouch.Finger = E.Finger;
  GTouch.Target = target->Handle;
  GTouch.Origin = GTouch.Last = E.Pt;
  // On a disabled window or outside the client area Want stays 0, so the touch can only become
  // mouse input.
  if (hit == HTCLIENT && target->IsEnabled()) {
    SendMessage(target->Handle, WM_GESTURENOTIFY, 0, MAKELPARAM(E.Pt.X, E.Pt.Y));
    // The window may change its gesture flags or be destroyed while it handles WM_GESTURENOTIFY,
    // so it is looked up again before they are read. Without GC_PAN the direction flags count for
    // nothing.
    if (TWindow* w = Find(GTouch.Target)) GTouch.Want = (w->PanGestures & GC_PAN) ? w->PanGestures : 0;
  }
}

void TouchMove(const TInputEvent& E) {
  switch (GTouch.Mode) {
    case TMode::Pending: {
      const int dx = E.Pt.X - GTouch.Origin.X, dy = E.Pt.Y - GTouch.Origin.Y;
      if (std::abs(dx) <= GetSystemMetrics(SM_CXDRAG) && std::abs(dy) <= GetSystemMetrics(SM_CYDRAG)) return;
      // The longer axis decides, and a tie counts as vertical: a move by (3, -9) pans only if the
      // window wants vertical panning.
      const bool vertical = std::abs(dy) >= std::abs(dx);
      const bool pans = Wants(GC_PAN) && Wants(vertical ? GC_PAN_WITH_SINGLE_FINGER_VERTICALLY
                                                        : GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY);
      if (!pans) {
        GTouch.Mode = TMode::Mouse;
        std::vector<TInputEvent> events;
        // The press goes where the finger first touched, not where it is now, so the drag takes
        // hold of what lay under it.
        PressAt(events, GTouch.Origin);
        events.push_back(MouseInputFromTouch(TInputKind::MouseMove, false, E.Pt));
        MouseInput(std::move(events));
        return;
      }
      GTouch.Mode = TMode::Pan;
      GTouch.Instance = GNextInstance++;
      GTouch.SampleAt = GTouch.Origin;
      // Time spent resting before this move does not count: the PanTo below sees 0 ms elapsed and
      // leaves the speed at 0.
      GTouch.SampleTime = E.Time;
      if (!SendGesture(GID_BEGIN, GF_BEGIN, GTouch.Origin) || !SendGesture(GID_PAN, GF_BEGIN, GTouch.Origin)) return;
      PanTo(E.Pt, E.Time);
      return;
    }
    case TMode::Mouse:
      MouseInput({MouseInputFromTouch(TInputKind::MouseMove, false, E.Pt)});
      return;
    case TMode::Pan:
      PanTo(E.Pt, E.Time);
      return;
    default:
      return;
  }
}

void TouchUp(const TInputEvent& E) {
  switch (GTouch.Mode) {
    case TMode::Pending: {
      // A tap is a click where the finger went down.
      std::vector<TInputEvent> events;
      PressAt(events, GTouch.Origin);
      events.push_back(MouseInputFromTouch(TInputKind::MouseButton, false, GTouch.Origin));
      GTouch = TTouch();
      MouseInput(std::move(events));
      return;
    }
    case TMode::Mouse:
      GTouch = TTouch();
      MouseInput({MouseInputFromTouch(TInputKind::MouseButton, false, E.Pt)});
      return;
    case TMode::Pan: {
      PanTo(E.Pt, E.Time);
      // Handling the pan message can destroy the target, which resets GTouch.
      if (GTouch.Mode != TMode::Pan) return;
      if (!Wants(GC_PAN_WITH_INERTIA) || std::hypot(GTouch.SpeedX, GTouch.SpeedY) < FlingSpeed) {
        EndPan(GTouch.Last, 0);
        return;
      }
      // The inertia vector in pixels per 100 ms, packed like a point.
      const int vx = static_cast<int>(std::lround(GTouch.SpeedX * 100));
      const int vy = static_cast<int>(std::lround(GTouch.SpeedY * 100));
      // Speeds of 1.5 and -0.5 give 150 and -50, packed as 0xFFCE0096 with x in the low word. The
      // cast keeps a negative y from spreading into the upper 32 bits.
      const UInt64 vector = static_cast<uint32_t>(MAKELPARAM(vx, vy));
      if (!SendGesture(GID_PAN, GF_INERTIA, GTouch.Last, vector)) return;
      GTouch.Mode = TMode::Inertia;
      GTouch.GlideX = GTouch.Last.X;
      GTouch.GlideY = GTouch.Last.Y;
      GTouch.GlideStart = GTouch.GlideTick = GetClock().NowMs();
      GTouch.Timer = SetTimer(nullptr, 0, InertiaStepMs, GlideStep);
      return;
    }
    default:
      return;
  }
}

}  // namespace

namespace detail {

void CookTouch(const TInputEvent& Event) {
  if (Event.Phase == TTouchPhase::Down) {
    TouchDown(Event);
    return;
  }
  // The finger that began a glide is already up, so during inertia only a new Down has an effect.
  if (GTouch.Mode == TMode::None || GTouch.Mode == TMode::Inertia || Event.Finger != GTouch.Finger) return;
  if (Event.Phase == TTouchPhase::Move)
    TouchMove(Event);
  else
    TouchUp(Event);
}

void TouchWindowDestroyed(TWindow* W) {
  if (GTouch.Mode == TMode::None || W->Handle != GTouch.Target) return;
  // A mouse drag ends as the mouse would (the button still goes up); gestures simply stop.
  if (GTouch.Mode == TMode::Mouse || GTouch.Mode == TMode::Pending) return;
  StopTimer();
  GTouch = TTouch();
}

}  // namespace detail

BOOL SetGestureConfig(HWND Window, DWORD, UINT Count, const GESTURECONFIG* Config, UINT) {
  TWindow* w = Find(Window);
  if (!w || (Count && !Config)) return 0;
  for (UINT i = 0; i < Count; ++i)
    if (Config[i].dwID == GID_PAN || Config[i].dwID == 0) {
      // Entries apply in order on top of the flags already set. A bit in both dwWant and dwBlock
      // ends up cleared, and one in neither keeps its value.
      w->PanGestures |= Config[i].dwWant;
      w->PanGestures &= ~Config[i].dwBlock;
    }
  return 1;
}

DWORD GetPanGestureConfig(HWND Window) {
  TWindow* w = Find(Window);
  return w ? w->PanGestures : 0;
}

BOOL GetGestureInfo(LPARAM GestureInfo, GESTUREINFO& Info) {
  if (!GestureInfo) return 0;
  Info = *reinterpret_cast<const GESTUREINFO*>(GestureInfo);
  return 1;
}

void InputTouch(Int64 Finger, TTouchPhase Phase, TPoint ScreenPoint) {
  if (!HasWindowManager()) return;
  TInputEvent e;
  e.Kind = TInputKind::Touch;
  e.Finger = Finger;
  e.Phase = Phase;
  e.Pt = ScreenPoint;
  QueueTouchInput(e);
}
