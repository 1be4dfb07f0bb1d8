/*
 * Turns raw input from the display backend into window messages and keeps the state around it:
 * held keys, capture, focus, activation and cursors. Backend calls update AsyncKeyState or the
 * cursor position, then QueueInput stamps the event with the keys held at that moment. CookInput
 * later picks the target window, asks it the questions that may cancel the event, runs the hooks
 * and fills in a MSG. KeyState follows the messages instead, so it can lag behind AsyncKeyState. A
 * SendMessage may run code that destroys windows or moves the focus, so handles are kept across it
 * and looked up again.
 */
#include "os/OS.Input.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "os/OS.Codecs.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.Internal.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.EmbeddedResources.h"
#include "rtl/RTL.Threads.h"

using namespace detail;

namespace {

struct TCursorData {
  std::vector<uint32_t> Pixels;
  int Width = 0;
  int Height = 0;
  int HotX = 0;
  int HotY = 0;
};
// Owns the cursors made from pixels, keyed by the address of their data. Standard cursors have no
// entry here; their handle is the id itself.
std::unordered_map<HCURSOR, std::unique_ptr<TCursorData>> GCreatedCursors;

constexpr uintptr_t StandardCursors[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,        IDC_CROSS,  IDC_UPARROW,
                                         IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,      IDC_SIZENS, IDC_SIZEALL,
                                         IDC_NO,       IDC_HAND,     IDC_APPSTARTING, IDC_HELP};

bool IsDown(const Byte* State, int Vk) { return (State[Vk & 0xFF] & 0x80) != 0; }

// Bit 0x80 means held, bit 0x01 is the toggle. Press, auto-repeat, release, press takes a key
// through 0x81, 0x81, 0x01, 0x80: the repeat does not toggle because the key is already held.
void SetDown(Byte* State, int Vk, bool Down) {
  Byte& b = State[Vk & 0xFF];
  if (Down) {
    if (!(b & 0x80)) b ^= 0x01;  // toggles on each press
    b |= 0x80;
  } else {
    b &= ~0x80;
  }
}

// Left/right variants keep the generic key in step.
void SetKeyDown(Byte* State, WORD Vk, bool Down) {
  // Stored first, because the generic key is worked out below from the new state of both sides:
  // with both Shift keys held, releasing the left one leaves VK_SHIFT down.
  SetDown(State, Vk, Down);
  auto both = [&](WORD generic, WORD left, WORD right) {
    if (Vk == left || Vk == right)
      SetDown(State, generic, IsDown(State, left) || IsDown(State, right));
    else if (Vk == generic)
      SetDown(State, left, Down);
  };
  both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  both(VK_MENU, VK_LMENU, VK_RMENU);
}

WPARAM KeyFlags(const Byte* State) {
  WPARAM flags = 0;
  if (IsDown(State, VK_LBUTTON)) flags |= MK_LBUTTON;
  if (IsDown(State, VK_RBUTTON)) flags |= MK_RBUTTON;
  if (IsDown(State, VK_MBUTTON)) flags |= MK_MBUTTON;
  if (IsDown(State, VK_XBUTTON1)) flags |= MK_XBUTTON1;
  if (IsDown(State, VK_XBUTTON2)) flags |= MK_XBUTTON2;
  if (IsDown(State, VK_SHIFT)) flags |= MK_SHIFT;
  if (IsDown(State, VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

WORD ButtonKey(TMouseButton B) {
  switch (B) {
    case TMouseButton::Left:
      return VK_LBUTTON;
    case TMouseButton::Right:
      return VK_RBUTTON;
    case TMouseButton::Middle:
      return VK_MBUTTON;
    case TMouseButton::X1:
      return VK_XBUTTON1;
    case TMouseButton::X2:
      return VK_XBUTTON2;
  }
  return VK_LBUTTON;
}

// Client-area messages of a button: down, up, double click.
void ButtonMessages(TMouseButton B, UINT& Down, UINT& Up, UINT& Dbl) {
  switch (B) {
    case TMouseButton::Left:
      Down = WM_LBUTTONDOWN, Up = WM_LBUTTONUP, Dbl = WM_LBUTTONDBLCLK;
      break;
    case TMouseButton::Right:
      Down = WM_RBUTTONDOWN, Up = WM_RBUTTONUP, Dbl = WM_RBUTTONDBLCLK;
      break;
    case TMouseButton::Middle:
      Down = WM_MBUTTONDOWN, Up = WM_MBUTTONUP, Dbl = WM_MBUTTONDBLCLK;
      break;
    default:
      Down = WM_XBUTTONDOWN, Up = WM_XBUTTONUP, Dbl = WM_XBUTTONDBLCLK;
      break;
  }
}

// Finds the deepest window at a screen point, asking children before the window itself. Null means
// this window declines the point, and the caller goes on to the next sibling and finally to the
// parent.
TWindow* HitChild(TWindow* W, TPoint Pt, LRESULT* Hit) {
  // A shaped window is hit only inside its shape.
  if (W->Region) {
    const TPoint local = Pt - WindowOrigin(W);
    if (!PtInRegion(W->Region, local.X, local.Y)) return nullptr;
  }
  const TRect client(ClientOrigin(W), W->Client.Width(), W->Client.Height());
  // Points on the frame or caption skip the children, which live in the client area only.
  if (client.Contains(Pt)) {
    for (TWindow* child : W->Children) {
      if (!child->IsVisible() || !child->IsEnabled()) continue;  // disabled children let the parent have it
      const TRect r(WindowOrigin(child), child->Rect.Width(), child->Rect.Height());
      if (!r.Contains(Pt)) continue;
      if (TWindow* found = HitChild(child, Pt, Hit)) return found;
    }
  }
  // The handle is kept because the WM_NCHITTEST handler may destroy the window; W is used again
  // only after Find has confirmed it.
  HWND handle = W->Handle;
  const LRESULT code = SendMessage(handle, WM_NCHITTEST, 0, MAKELPARAM(Pt.X, Pt.Y));
  if (code == HTTRANSPARENT || !Find(handle)) return nullptr;
  // Written only by the window that accepts the point, so codes from windows that declined never
  // reach the caller.
  if (Hit) *Hit = code;
  return W;
}

// A capture handle whose window is gone counts as no capture.
TWindow* CaptureWindow() { return WM().Capture ? Find(WM().Capture) : nullptr; }

// A disabled ancestor blocks input as well. The walk ends after the top-level window, so the state
// of an owner window is not looked at.
bool IsInputEnabled(TWindow* W) {
  for (TWindow* w = W; w; w = w->IsChild() ? w->Parent : nullptr)
    if (!w->IsEnabled()) return false;
  return true;
}

LPARAM PointParam(TPoint P) { return MAKELPARAM(P.X, P.Y); }

// Ends leave tracking once the pointer is no longer over the tracked window's client area; moving
// onto its own caption or onto one of its children counts as leaving.
void CheckMouseLeave(TPoint Pt) {
  TWindowManager& wm = WM();
  if (!wm.MouseTrack) return;
  TWindow* tracked = Find(wm.MouseTrack);
  if (!tracked) {
    wm.MouseTrack = nullptr;
    return;
  }
  LRESULT hit = HTNOWHERE;
  TWindow* under = HitTest(Pt, &hit);
  if (under != tracked || hit != HTCLIENT) {
    HWND leaving = wm.MouseTrack;
    // Tracking is one-shot: it is cleared before the message is posted, and the window must call
    // TrackMouseEvent again for another leave.
    wm.MouseTrack = nullptr;
    PostInternal(leaving, WM_MOUSELEAVE, 0, 0);
  }
}

// Builds the mouse message for an event; false means that nothing is to be delivered. The order is
// leave tracking, target, double click, WM_SETCURSOR, activation, and last the hooks, which see
// the finished message.
bool CookMouse(const TInputEvent& E, MSG& Msg) {
  TWindowManager& wm = WM();
  // Done before the target is chosen, so a leave is noticed even while another window holds the
  // capture.
  if (E.Kind == TInputKind::MouseMove || E.Kind == TInputKind::MouseButton) CheckMouseLeave(E.Pt);
  LRESULT hit = HTCLIENT;
  TWindow* target = CaptureWindow();
  const bool captured = target != nullptr;
  // Captured input skips the hit test and keeps HTCLIENT, so it is delivered as client messages
  // wherever the pointer is.
  if (!target) target = HitTest(E.Pt, &hit);
  if (!target) return false;
  HWND handle = target->Handle;
  // Recorded even when the window turns out to be disabled; SetCursor uses it to find the native
  // window to update.
  wm.LastMouseWindow = handle;
  if (!IsInputEnabled(target)) return false;

  UINT msg = WM_MOUSEMOVE;
  WPARAM extra = 0;
  bool down = false;
  if (E.Kind == TInputKind::MouseButton) {
    UINT downMsg, upMsg, dblMsg;
    ButtonMessages(E.Button, downMsg, upMsg, dblMsg);
    // The X buttons share their messages, so the high word of wParam tells them apart.
    if (E.Button == TMouseButton::X1) extra = 1;
    if (E.Button == TMouseButton::X2) extra = 2;
    down = E.Down;
    msg = down ? downMsg : upMsg;
    if (down) {
      const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
      const int cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      // A second press counts as double when window, button, time and distance all match. With a
      // metric of 4 the pointer may stray 2 pixels each way. LastClickWasDouble makes a third
      // quick press start over: down, double, down.
      const bool isDouble = !wm.LastClickWasDouble && wm.LastClickWindow == handle && wm.LastClickMsg == downMsg &&
                            E.Time - wm.LastClickTime <= GetDoubleClickTime() &&
                            std::abs(E.Pt.X - wm.LastClickPt.X) <= cx && std::abs(E.Pt.Y - wm.LastClickPt.Y) <= cy;
      wm.LastClickWindow = handle;
      wm.LastClickMsg = downMsg;
      wm.LastClickTime = E.Time;
      wm.LastClickPt = E.Pt;
      // Recorded even if the class gets no double-click message, so the counting is the same for
      // each class.
      wm.LastClickWasDouble = isDouble;
      // Only classes that ask for double clicks get them; the others see a second press.
      if (isDouble && (hit != HTCLIENT || (target->Class && (target->Class->Class.style & CS_DBLCLKS)))) msg = dblMsg;
    }
  } else if (E.Kind == TInputKind::MouseWheel) {
    msg = E.Horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
  }

  // The window picks its cursor before it sees the message. Captured input and the wheel leave the
  // cursor as it is.
  if (!captured && E.Kind != TInputKind::MouseWheel) {
    SendMessage(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle), MAKELPARAM(static_cast<int>(hit), msg));
    // The handler may have destroyed the window; target must be fresh before it is used below.
    if (!(target = Find(handle))) return false;
  }
  if (down && !captured) {
    TWindow* top = TopLevelOf(target);
    // Only a press outside the active top-level window asks for activation; the answer decides
    // separately whether to activate and whether the press is still delivered.
    if (top->Handle != wm.Active) {
      const LRESULT r = SendMessage(handle, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->Handle),
                                    MAKELPARAM(static_cast<int>(hit), msg));
      if ((r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) && !(top->ExStyle & WS_EX_NOACTIVATE))
        ActivateWindow(top->Handle, WA_CLICKACTIVE);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
      if (!(target = Find(handle))) return false;
    }
  }

  const bool client = hit == HTCLIENT || captured;
  Msg = MSG();
  Msg.hwnd = handle;
  Msg.time = E.Time;
  Msg.pt = E.Pt;
  const WPARAM keys = E.Keys;
  if (E.Kind == TInputKind::MouseWheel) {
    Msg.message = msg;
    // The low word holds the keys, the high word the signed distance. A Delta of -120 is stored as
    // 0xFF88; going through uint16_t keeps the sign from spilling into higher bits.
    Msg.wParam = (keys & 0xFFFF) | (static_cast<WPARAM>(static_cast<uint16_t>(E.Delta)) << 16);
    // Wheel messages carry screen coordinates, unlike the client messages below.
    Msg.lParam = PointParam(E.Pt);
  } else if (client) {
    Msg.message = msg;
    Msg.wParam = keys | (extra << 16);
    TPoint local = E.Pt - ClientOrigin(target);
    Msg.lParam = PointParam(local);
  } else {
    // Non-client messages lie in the same order as the client ones, so a shift is enough:
    // WM_LBUTTONDOWN 0x0201 becomes WM_NCLBUTTONDOWN 0x00A1.
    Msg.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    Msg.wParam = static_cast<WPARAM>(hit);
    Msg.lParam = PointParam(E.Pt);
  }
  MOUSEHOOKSTRUCT info;
  info.pt = E.Pt;
  info.hwnd = handle;
  info.wHitTestCode = static_cast<UINT>(hit);
  // A non-zero answer from a hook swallows the message.
  if (CallHooks(WH_MOUSE, HC_ACTION, Msg.message, reinterpret_cast<LPARAM>(&info))) return false;
  return true;
}

// The desktop's keyboard snapping: the active top-level window in its normal state takes the
// left or right half of its monitor's work area, asked for through SetWindowPos so that the
// window may adjust the rectangle. False when there is no such window.
bool SnapToHalf(HWND Window, bool Left) {
  TWindow* w = Find(Window);
  if (!w || w->IsChild() || !w->IsVisible() || (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) ||
      (w->ExStyle & WS_EX_TOOLWINDOW))
    return false;
  MONITORINFO info;
  if (!GetMonitorInfo(MonitorFromRect(w->Rect, MONITOR_DEFAULTTONEAREST), info)) return false;
  const TRect& work = info.rcWork;
  const int half = work.Width() / 2;
  // Both halves have the same width and the right one is set from the right edge. A work area from
  // 0 to 1921 gives a half of 960 and a right half starting at 961, with one column left free.
  const int x = Left ? work.Left : work.Right - half;
  SetWindowPos(Window, nullptr, x, work.Top, half, work.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// Builds the key or character message for the focus window, or for the active window when nothing
// has the focus. KeyState is changed here only where no message will do it; otherwise
// UpdateKeyStateFromMessage does that.
bool CookKey(const TInputEvent& E, MSG& Msg) {
  TWindowManager& wm = WM();
  HWND target = wm.Focus ? wm.Focus : wm.Active;
  TWindow* w = Find(target);
  if (!w || !IsInputEnabled(w)) {
    // No message carries the key, but it was pressed or released all the same: a release after
    // its window went (Ctrl+Enter closing a dialog) must not leave the key held.
    if (E.Kind == TInputKind::Key) SetKeyDown(wm.KeyState, E.VirtKey, E.Down);
    return false;
  }
  if (E.Kind == TInputKind::Char) {
    Msg = MSG();
    Msg.hwnd = target;
    Msg.message = WM_CHAR;
    Msg.wParam = E.Character;
    // A repeat count of 1; typed text has no scan code or key transition to report.
    Msg.lParam = 1;
    Msg.time = E.Time;
    Msg.pt = wm.CursorPos;
    return true;
  }
  const bool alt = E.Alt;
  const bool ctrl = (E.Keys & MK_CONTROL) != 0;
  // Alt without Ctrl (Ctrl+Alt is AltGr), F10, and keys with no focus window are system keys; so
  // is the release of Alt itself, which is no longer held then: Alt pressed and released alone
  // asks for the menu bar.
  const bool altKey = E.VirtKey == VK_MENU || E.VirtKey == VK_LMENU || E.VirtKey == VK_RMENU;
  const bool sys = ((alt || altKey) && !ctrl) || E.VirtKey == VK_F10 || !wm.Focus;
  LPARAM lParam = 1;
  // Bit 29 says Alt is held, bit 30 that the key was down before, bit 31 that it is being
  // released. A plain release thus gives 0xC0000001.
  if (alt) lParam |= LPARAM(1) << 29;
  if (E.Repeat || !E.Down) lParam |= LPARAM(1) << 30;
  if (!E.Down) lParam |= LPARAM(1) << 31;
  Msg = MSG();
  Msg.hwnd = target;
  Msg.message = E.Down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  Msg.wParam = E.VirtKey;
  // Keeps the low 32 bits, so that bit 31 does not turn into a sign in a wider LPARAM.
  Msg.lParam = lParam & 0xFFFFFFFF;
  Msg.time = E.Time;
  Msg.pt = wm.CursorPos;
  if (CallHooks(WH_KEYBOARD, HC_ACTION, E.VirtKey, Msg.lParam)) {
    // A key a hook takes is pressed or released all the same: a held Alt the design desktop took
    // must not stay held for the shortcuts after it.
    SetKeyDown(wm.KeyState, E.VirtKey, E.Down);
    return false;
  }
  if (E.Down && (E.VirtKey == VK_LEFT || E.VirtKey == VK_RIGHT) &&
      (IsDown(wm.KeyState, VK_LWIN) || IsDown(wm.KeyState, VK_RWIN)))
    return !SnapToHalf(wm.Active, E.VirtKey == VK_LEFT);
  return true;
}

// Each event gets its time and modifiers here rather than when it is cooked, so a click handled
// late still reports the keys held when it happened. Callers update AsyncKeyState first: a left
// press then carries MK_LBUTTON itself, and its release does not.
void QueueInput(TInputEvent E) {
  TWindowManager& wm = WM();
  E.Time = static_cast<DWORD>(GetClock().NowMs());
  E.Keys = KeyFlags(wm.AsyncKeyState);
  E.Alt = IsDown(wm.AsyncKeyState, VK_MENU);
  // Consecutive moves collapse into the last one.
  if (E.Kind == TInputKind::MouseMove && !wm.Input.empty() && wm.Input.back().Kind == TInputKind::MouseMove)
    wm.Input.back() = E;
  else
    wm.Input.push_back(E);
  WakeUiThread();
}

}  // namespace

namespace detail {

TWindow* HitTest(TPoint Pt, LRESULT* Hit) {
  // Handles are copied because the hit-test messages below may destroy or reorder top-level
  // windows during the walk.
  std::vector<HWND> tops;
  for (TWindow* top : WM().TopLevels) tops.push_back(top->Handle);
  for (HWND h : tops) {
    TWindow* top = Find(h);
    if (!top || !top->IsVisible() || (top->Style & WS_MINIMIZE)) continue;
    // Layered windows with WS_EX_TRANSPARENT let every click through.
    if ((top->ExStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT)) continue;
    if (!top->Rect.Contains(Pt)) continue;
    // Per-pixel layered windows are hit where they are not fully transparent.
    if (top->UpdateLayered && (top->LayeredFlags & ULW_ALPHA) && top->Surface) {
      TSurfaceAccess access(*top->Surface);
      // The point is made relative to the window, and alpha 0 lets it fall through to the window
      // beneath.
      if ((top->Surface->GetPixel(Pt.X - top->Rect.Left, Pt.Y - top->Rect.Top) >> 24) == 0) continue;
    }
    if (TWindow* found = HitChild(top, Pt, Hit)) return found;
  }
  return nullptr;
}

bool CookInput(const TInputEvent& Event, MSG& Msg) {
  // Touch is handed to CookTouch and gives no message from here.
  if (Event.Kind == TInputKind::Touch) {
    CookTouch(Event);
    return false;
  }
  if (Event.Kind == TInputKind::Key || Event.Kind == TInputKind::Char) return CookKey(Event, Msg);
  return CookMouse(Event, Msg);
}

// Gives touch code an event stamped as QueueInput would do it, but leaves the queueing to the
// caller. The left button is set first, so that Keys already includes it.
TInputEvent MouseInputFromTouch(TInputKind Kind, bool Down, TPoint ScreenPoint) {
  TWindowManager& wm = WM();
  TInputEvent e;
  e.Kind = Kind;
  e.Pt = ScreenPoint;
  e.Down = Down;
  if (Kind == TInputKind::MouseButton) SetDown(wm.AsyncKeyState, VK_LBUTTON, Down);
  {
    // Other threads read CursorPos when they post, so it is written under the lock.
    std::lock_guard<std::mutex> lock(wm.Lock);
    wm.CursorPos = ScreenPoint;
  }
  e.Time = static_cast<DWORD>(GetClock().NowMs());
  e.Keys = KeyFlags(wm.AsyncKeyState);
  e.Alt = IsDown(wm.AsyncKeyState, VK_MENU);
  return e;
}

void QueueTouchInput(const TInputEvent& Event) { QueueInput(Event); }

// Brings KeyState up to the given message, so that GetKeyState answers for the message being
// handled and not for input still waiting in the queue.
void UpdateKeyStateFromMessage(const MSG& Msg) {
  TWindowManager& wm = WM();
  if (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) {
    if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN)
      SetKeyDown(wm.KeyState, static_cast<WORD>(Msg.wParam), true);
    else if (Msg.message == WM_KEYUP || Msg.message == WM_SYSKEYUP)
      SetKeyDown(wm.KeyState, static_cast<WORD>(Msg.wParam), false);
  } else if ((Msg.message >= WM_MOUSEFIRST && Msg.message <= WM_MOUSELAST) && Msg.message != WM_MOUSEWHEEL &&
             Msg.message != WM_MOUSEHWHEEL) {
    const WPARAM k = Msg.wParam;
    // Buttons are copied from the flags of each mouse message, moves included. Repeating a held
    // button is harmless, as SetDown toggles only when a button goes from up to down.
    SetDown(wm.KeyState, VK_LBUTTON, (k & MK_LBUTTON) != 0);
    SetDown(wm.KeyState, VK_RBUTTON, (k & MK_RBUTTON) != 0);
    SetDown(wm.KeyState, VK_MBUTTON, (k & MK_MBUTTON) != 0);
  }
}

// Moves activation to the top-level window of Window, or to none for null. The old window is told
// first, then the state changes, then the application change, focus and z-order are settled, and
// the new window hears of it last.
void ActivateWindow(HWND Window, WORD How) {
  TWindowManager& wm = WM();
  TWindow* w = Window ? Find(Window) : nullptr;
  if (w) w = TopLevelOf(w);
  if (w && w->MessageOnly) return;
  HWND handle = w ? w->Handle : nullptr;
  // Activating the active window again sends nothing.
  if (handle == wm.Active) return;
  HWND old = wm.Active;
  if (TWindow* o = Find(old)) {
    const WPARAM minimized = (o->Style & WS_MINIMIZE) ? 1 : 0;
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE | (minimized << 16), reinterpret_cast<LPARAM>(handle));
  }
  if (wm.Active != old) return;  // a handler activated something else meanwhile
  wm.Active = handle;
  const bool appActive = handle != nullptr;
  // WM_ACTIVATEAPP goes out only when the program as a whole gains or loses activation, not on a
  // switch between two of its windows.
  if (appActive != wm.AppActive) {
    wm.AppActive = appActive;
    std::vector<HWND> tops;
    for (TWindow* top : wm.TopLevels) tops.push_back(top->Handle);
    for (HWND h : tops) SendMessage(h, WM_ACTIVATEAPP, appActive ? 1 : 0, static_cast<LPARAM>(wm.UiThreadId));
  }
  if (!handle) {
    if (wm.Focus) SetFocus(nullptr);
    return;
  }
  // The handlers above may have destroyed the window, and so may the ones below before the second
  // lookup.
  if (!(w = Find(handle))) return;
  // Raises the window without moving or sizing it; SWP_NOACTIVATE keeps the call from asking for
  // activation again.
  SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Focus left in the window that lost the activation goes.
  if (wm.Focus && !IsChild(handle, wm.Focus) && wm.Focus != handle) SetFocus(nullptr);
  if (!(w = Find(handle))) return;
  const WPARAM minimized = (w->Style & WS_MINIMIZE) ? 1 : 0;
  SendMessage(handle, WM_NCACTIVATE, 1, 0);
  // The low word tells how it was activated, the high word whether it is minimized: WA_CLICKACTIVE
  // on a minimized window gives 0x10002.
  SendMessage(handle, WM_ACTIVATE, How | (minimized << 16), reinterpret_cast<LPARAM>(old));
}

// Drops each handle the input state holds on a dying window. No WM_KILLFOCUS or WM_CAPTURECHANGED
// is sent from here, and no other window is activated in its place.
void InputWindowDestroyed(TWindow* W) {
  TWindowManager& wm = WM();
  HWND h = W->Handle;
  if (wm.Capture == h) wm.Capture = nullptr;
  if (wm.Focus == h) wm.Focus = nullptr;
  if (wm.Active == h) wm.Active = nullptr;
  if (wm.MouseTrack == h) wm.MouseTrack = nullptr;
  if (wm.LastMouseWindow == h) wm.LastMouseWindow = nullptr;
  if (wm.LastClickWindow == h) wm.LastClickWindow = nullptr;
  TouchWindowDestroyed(W);
}

void InitializeInput() {
  TWindowManager& wm = WM();
  wm.Cursor = LoadCursor(nullptr, IDC_ARROW);
}

// Frees the created cursors; their handles and the pixel pointers from GetCursorImage end with
// them.
void FinalizeInput() { GCreatedCursors.clear(); }

}  // namespace detail

// ---- key state ---------------------------------------------------------------------------

int16_t GetKeyState(int VirtKey) {
  if (!HasWindowManager()) return 0;
  const Byte b = WM().KeyState[VirtKey & 0xFF];
  // The held state goes into the sign bit and the toggle into bit 0, so a held key tests as
  // negative: 0x81 becomes 0x8001.
  return static_cast<int16_t>(((b & 0x80) ? 0x8000 : 0) | (b & 0x01));
}

// Reports the state as of the latest input, even before its message is handled, and leaves out the
// toggle bit.
int16_t GetAsyncKeyState(int VirtKey) {
  if (!HasWindowManager()) return 0;
  return (WM().AsyncKeyState[VirtKey & 0xFF] & 0x80) ? static_cast<int16_t>(0x8000) : 0;
}

BOOL GetKeyboardState(Byte* KeyState256) {
  if (!HasWindowManager() || !KeyState256) return 0;
  std::copy_n(WM().KeyState, 256, KeyState256);
  return 1;
}

WPARAM GetMouseKeyFlags() { return HasWindowManager() ? KeyFlags(WM().KeyState) : 0; }

// ---- capture -----------------------------------------------------------------------------

HWND SetCapture(HWND Window) {
  TWindowManager& wm = WM();
  HWND old = wm.Capture;
  // An unknown handle leaves the capture where it is.
  if (Window && !Find(Window)) return old;
  if (old == Window) return old;
  // Changed before the old window is told, so its handler already sees the new owner through
  // GetCapture.
  wm.Capture = Window;
  if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(Window));
  return old;
}

BOOL ReleaseCapture() {
  TWindowManager& wm = WM();
  HWND old = wm.Capture;
  if (!old) return 1;
  // Cleared first, so a handler of WM_CAPTURECHANGED that calls ReleaseCapture again finds nothing
  // to do.
  wm.Capture = nullptr;
  if (IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return 1;
}

HWND GetCapture() { return HasWindowManager() ? WM().Capture : nullptr; }

void CancelMode(HWND Window) { SendMessage(Window, WM_CANCELMODE, 0, 0); }

// ---- cursor position and hit-testing -------------------------------------------------------

namespace {
// The pointer outside our windows as the display last told it.
bool GPointerOutsideKnown = false;
TPoint GPointerOutside;

// Over another program's windows no input event tells where the pointer is: the display is
// asked. Only a pointer that moved since the last answer counts, so a position that input gave
// (or a test injected) stands while the pointer rests.
void FollowPointerOutside(TWindowManager& Wm) {
  if (!Wm.Backend || GetCurrentThreadId() != Wm.UiThreadId) return;
  TPoint p;
  // When the display gives no position the last answer is forgotten, so the next one is only
  // remembered. CursorPos changes from the second answer on, and only if it differs from the one
  // before.
  if (!Wm.Backend->PointerOutside(p)) {
    GPointerOutsideKnown = false;
    return;
  }
  if (GPointerOutsideKnown && p != GPointerOutside) {
    std::lock_guard<std::mutex> lock(Wm.Lock);
    Wm.CursorPos = p;
  }
  GPointerOutsideKnown = true;
  GPointerOutside = p;
}
}  // namespace

BOOL GetCursorPos(TPoint& Point) {
  if (!HasWindowManager()) return 0;
  TWindowManager& wm = WM();
  FollowPointerOutside(wm);
  Point = wm.CursorPos;
  return 1;
}

BOOL SetCursorPos(int X, int Y) {
  if (!HasWindowManager()) return 0;
  // Goes through the input queue like a real move, so windows get their hit tests and WM_MOUSEMOVE
  // for it.
  InputMouseMove(TPoint(X, Y));
  if (TDisplayBackend* backend = GetDisplayBackend()) backend->CursorMoved(TPoint(X, Y));
  return 1;
}

HWND WindowFromPoint(TPoint Point) {
  TWindow* w = HitTest(Point, nullptr);
  return w ? w->Handle : nullptr;
}

// Takes client coordinates of Parent and looks at direct children only. Unlike WindowFromPoint it
// sends no hit-test messages and finds disabled children too. A point in the client area with no
// child gives Parent, a point outside gives null.
HWND ChildWindowFromPoint(HWND Parent, TPoint Point) {
  TWindow* w = Find(Parent);
  if (!w || !TRect(0, 0, w->Client.Width(), w->Client.Height()).Contains(Point)) return nullptr;
  for (TWindow* child : w->Children) {
    TRect r = child->Rect;
    if (child->IsVisible() && r.Contains(Point)) return child->Handle;
  }
  return Parent;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT& Event) {
  TWindowManager& wm = WM();
  // A query overwrites the caller's structure; with nothing tracked it comes back in its default
  // state.
  if (Event.dwFlags & TME_QUERY) {
    Event = TRACKMOUSEEVENT();
    if (wm.MouseTrack) {
      Event.dwFlags = TME_LEAVE;
      Event.hwndTrack = wm.MouseTrack;
    }
    return 1;
  }
  // Requests without TME_LEAVE are accepted and change nothing.
  if (!(Event.dwFlags & TME_LEAVE)) return 1;
  if (Event.dwFlags & TME_CANCEL) {
    // Cancelling is limited to the window that is tracked, so one window cannot end the tracking
    // of another.
    if (wm.MouseTrack == Event.hwndTrack) wm.MouseTrack = nullptr;
    return 1;
  }
  if (!Find(Event.hwndTrack)) return 0;
  // One window is tracked at a time; a new request replaces the earlier one, which then gets no
  // leave message.
  wm.MouseTrack = Event.hwndTrack;
  // Already outside: the leave comes at once.
  CheckMouseLeave(wm.CursorPos);
  return 1;
}

// ---- cursors -----------------------------------------------------------------------------

HCURSOR LoadCursor(HINSTANCE, uintptr_t CursorId) {
  // Only listed ids become handles, and the handle is the id value itself, so nothing is allocated
  // or needs destroying.
  for (uintptr_t id : StandardCursors)
    if (id == CursorId) return reinterpret_cast<HCURSOR>(id);
  return nullptr;
}

HCURSOR CreateCursorFromPixels(const uint32_t* Pixels, int Width, int Height, int HotX, int HotY) {
  if (!Pixels || Width <= 0 || Height <= 0 || Width > 256 || Height > 256) return nullptr;
  auto data = std::make_unique<TCursorData>();
  data->Pixels.assign(Pixels, Pixels + static_cast<size_t>(Width) * Height);
  data->Width = Width;
  data->Height = Height;
  // The hot spot is forced into the image: for a width of 32, a HotX of 40 becomes 31.
  data->HotX = std::clamp(HotX, 0, Width - 1);
  data->HotY = std::clamp(HotY, 0, Height - 1);
  // Read before the move below empties data.
  HCURSOR handle = reinterpret_cast<HCURSOR>(data.get());
  GCreatedCursors.emplace(handle, std::move(data));
  return handle;
}

HCURSOR LoadCursorFromResource(StringView Name) {
  const TEmbeddedResource* resource = FindEmbeddedResource(Name, u"CURSOR");
  if (!resource) return nullptr;
  try {
    TDecodedImage image = DecodePng(std::span<const Byte>(resource->Data, resource->Size));
    // PNG stores straight alpha, while cursor pixels are kept premultiplied.
    PremultiplyPixels(image.Pixels.data(), image.Pixels.size());
    // The hot spot is the top left corner, as no other is passed on. An image that cannot be
    // decoded or is larger than 256 pixels gives null.
    return CreateCursorFromPixels(image.Pixels.data(), image.Width, image.Height, 0, 0);
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
}

BOOL DestroyCursor(HCURSOR Cursor) {
  auto it = GCreatedCursors.find(Cursor);
  if (it == GCreatedCursors.end()) return 0;
  // The current cursor falls back to the arrow before the data goes, so WM().Cursor is not left
  // with a dead handle. Standard cursors never get this far, as they have no table entry.
  if (HasWindowManager() && WM().Cursor == Cursor) WM().Cursor = LoadCursor(nullptr, IDC_ARROW);
  GCreatedCursors.erase(it);
  return 1;
}

uintptr_t GetCursorId(HCURSOR Cursor) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(Cursor);
  // Standard handles are small ids; larger values are addresses of created cursors, for which the
  // answer is 0.
  return value < 0x10000 ? value : 0;
}

bool GetCursorImage(HCURSOR Cursor, TCursorImage& Image) {
  auto it = GCreatedCursors.find(Cursor);
  if (it == GCreatedCursors.end()) return false;
  const TCursorData& d = *it->second;
  // Points into the table's own data instead of copying it; valid until DestroyCursor or
  // FinalizeInput.
  Image.Pixels = d.Pixels.data();
  Image.Width = d.Width;
  Image.Height = d.Height;
  Image.HotX = d.HotX;
  Image.HotY = d.HotY;
  return true;
}

HCURSOR SetCursor(HCURSOR Cursor) {
  TWindowManager& wm = WM();
  HCURSOR old = wm.Cursor;
  wm.Cursor = Cursor;
  // Only the native window of the top level that last had the mouse is told, and only on a real
  // change.
  if (old != Cursor && wm.LastMouseWindow)
    if (TWindow* w = Find(wm.LastMouseWindow))
      if (TWindow* top = TopLevelOf(w); top->Native) top->Native->SetCursor(Cursor);
  return old;
}

HCURSOR GetCursor() { return HasWindowManager() ? WM().Cursor : nullptr; }

// Tells how far the visible cursor reaches below its hot spot. Created cursors are measured from
// their pixels; for others the display is asked, and a negative answer falls back to the system
// metric.
int GetCursorHeightMargin() {
  TCursorImage image;
  if (GetCursorImage(GetCursor(), image)) {
    int last = -1;  // the last row with a visible pixel
    for (int y = image.Height - 1; y >= 0 && last < 0; --y)
      for (int x = 0; x < image.Width; ++x)
        if (image.Pixels[size_t(y) * size_t(image.Width) + size_t(x)] >> 24) {
          last = y;
          break;
        }
    // With the last visible row at 20 and the hot spot at row 5 the result is 16. A fully
    // transparent cursor leaves last at -1 and gives 0.
    return std::max(0, last + 1 - image.HotY);
  }
  if (TDisplayBackend* backend = GetDisplayBackend())
    if (const int margin = backend->ShownCursorHeightMargin(); margin >= 0) return margin;
  return GetSystemMetrics(SM_CYCURSOR);
}

int ShowCursor(BOOL Show) {
  TWindowManager& wm = WM();
  // A running count rather than a switch: two hides need two shows to get back to the same value.
  wm.CursorShowCount += Show ? 1 : -1;
  return wm.CursorShowCount;
}

// ---- focus and activation ------------------------------------------------------------------

HWND SetFocus(HWND Window) {
  TWindowManager& wm = WM();
  HWND old = wm.Focus;
  if (!Window) {
    if (old) {
      wm.Focus = nullptr;
      if (IsWindow(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
    }
    return old;
  }
  TWindow* w = Find(Window);
  if (!w || w->MessageOnly) return nullptr;
  TWindow* top = TopLevelOf(w);
  if (top->Handle != wm.Active && !(top->ExStyle & WS_EX_NOACTIVATE)) ActivateWindow(top->Handle, WA_ACTIVE);
  if (!IsWindow(Window)) return nullptr;
  // Read again because activation may have moved the focus, possibly to this very window, in which
  // case there is nothing left to send.
  old = wm.Focus;
  if (old == Window) return old;
  // Set before WM_KILLFOCUS, so the losing window already sees the new owner through GetFocus.
  wm.Focus = Window;
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(Window), 0);
  // The handler of WM_KILLFOCUS may have moved the focus elsewhere or destroyed the window;
  // WM_SETFOCUS is then left out.
  if (wm.Focus == Window && IsWindow(Window)) SendMessage(Window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() { return HasWindowManager() ? WM().Focus : nullptr; }

HWND SetActiveWindow(HWND Window) {
  HWND old = WM().Active;
  if (Window && !IsWindow(Window)) return nullptr;
  ActivateWindow(Window, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return HasWindowManager() ? WM().Active : nullptr; }

BOOL SetForegroundWindow(HWND Window) {
  if (!IsWindow(Window)) return 0;
  ActivateWindow(Window, WA_ACTIVE);
  return 1;
}

// Knows only this program's windows; GetForeignForegroundWindow asks the display about other
// programs.
HWND GetForegroundWindow() { return GetActiveWindow(); }

bool GetForeignForegroundWindow(TForeignWindowInfo& Info) {
  TDisplayBackend* backend = GetDisplayBackend();
  return backend && backend->ForeignForeground(Info);
}

// Returns whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND Window, BOOL Enable) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  const BOOL wasDisabled = w->IsEnabled() ? 0 : 1;
  // Already in the wanted state: enabling an enabled window returns 0 and sends no WM_ENABLE.
  if ((Enable != 0) == (wasDisabled == 0)) return wasDisabled;
  if (!Enable) {
    // A disabled window keeps neither the focus nor the capture.
    TWindowManager& wm = WM();
    // Done while the window is still enabled; WS_DISABLED is set only after the focus and any
    // running modes are gone.
    if (wm.Focus == Window || IsChild(Window, wm.Focus)) SetFocus(nullptr);
    // Modes the window runs (capture, menus, drags) end first; by default that releases the capture.
    SendMessage(Window, WM_CANCELMODE, 0, 0);
    // The handlers of the messages above may have destroyed the window.
    if (!(w = Find(Window))) return wasDisabled;
    w->Style |= WS_DISABLED;
  } else {
    w->Style &= ~WS_DISABLED;
  }
  SendMessage(Window, WM_ENABLE, Enable ? 1 : 0, 0);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND Window) {
  TWindow* w = Find(Window);
  return w && w->IsEnabled() ? 1 : 0;
}

// ---- input from the backend ----------------------------------------------------------------

void InputMouseMove(TPoint ScreenPoint) {
  TInputEvent e;
  e.Kind = TInputKind::MouseMove;
  e.Pt = ScreenPoint;
  {
    std::lock_guard<std::mutex> lock(WM().Lock);  // posts from other threads read it
    WM().CursorPos = ScreenPoint;
  }
  QueueInput(e);
}

void InputMouseButton(TMouseButton Button, bool Down, TPoint ScreenPoint) {
  TWindowManager& wm = WM();
  // A press at a new place queues a move first, so windows see the pointer arrive before the
  // button goes down.
  if (ScreenPoint != wm.CursorPos) InputMouseMove(ScreenPoint);
  // Must come before QueueInput, which takes the event's key flags from this state.
  SetDown(wm.AsyncKeyState, ButtonKey(Button), Down);
  TInputEvent e;
  e.Kind = TInputKind::MouseButton;
  e.Pt = ScreenPoint;
  e.Button = Button;
  e.Down = Down;
  QueueInput(e);
}

void InputMouseWheel(int Delta, bool Horizontal, TPoint ScreenPoint) {
  TWindowManager& wm = WM();
  if (ScreenPoint != wm.CursorPos) InputMouseMove(ScreenPoint);
  TInputEvent e;
  e.Kind = TInputKind::MouseWheel;
  e.Pt = ScreenPoint;
  // CookMouse stores the distance in 16 bits, so it is limited here: 40000 becomes 32767 instead
  // of wrapping to a negative value.
  e.Delta = std::clamp(Delta, -32768, 32767);
  e.Horizontal = Horizontal;
  QueueInput(e);
}

void InputKey(WORD VirtKey, bool Down, Char Character, bool Repeat) {
  TWindowManager& wm = WM();
  // Read before the state changes: a press of a key that is already held counts as a repeat even
  // if the backend does not say so.
  const bool wasDown = IsDown(wm.AsyncKeyState, VirtKey);
  SetKeyDown(wm.AsyncKeyState, VirtKey, Down);
  TInputEvent e;
  e.Kind = TInputKind::Key;
  e.VirtKey = VirtKey;
  e.Down = Down;
  e.Character = Down ? Character : 0;
  e.Repeat = Repeat || (Down && wasDown);
  QueueInput(e);
}

// Queues one event per Char, each of which CookKey turns into a WM_CHAR. No key is pressed or
// released, so the key state stays as it is.
void InputText(StringView Text) {
  for (Char c : Text) {
    TInputEvent e;
    e.Kind = TInputKind::Char;
    e.Character = c;
    QueueInput(e);
  }
}

void InputAppActivation(bool Active) {
  TWindowManager& wm = WM();
  if (!Active) {
    // Another program took over: modes that hold the mouse end.
    if (wm.Capture) ReleaseCapture();
    // With no window active, ActivateWindow also drops the focus and sends WM_ACTIVATEAPP.
    ActivateWindow(nullptr, WA_INACTIVE);
    return;
  }
  // Takes the first window in list order that can be activated, not the one that was active
  // before. It returns right after the call, because activation can reorder the list being walked.
  for (TWindow* top : wm.TopLevels)
    if (top->IsVisible() && top->IsEnabled() && !(top->ExStyle & WS_EX_NOACTIVATE)) {
      ActivateWindow(top->Handle, WA_ACTIVE);
      return;
    }
}
