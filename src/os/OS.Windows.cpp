/*
 * Implements windows, their message queue, painting and display start-up over a replaceable
 * display backend. Windows live in a manager keyed by handle; top-level ones have a pixel surface
 * that their children draw on too, and releasing a DC presents what changed to the native side.
 * PeekCore looks for work in a fixed order: cross-thread sends, posted messages, quit, input,
 * paint, timers. A window procedure may destroy its window, which is why handles are looked up
 * again after such calls. Other threads post and send through queues under the manager's lock.
 * InitializeWindows has to run before windows are made.
 */
#include "os/OS.Windows.h"

#include <pixman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "os/OS.Gdi.h"
#include "os/OS.Icons.h"
#include "os/OS.Monitors.h"
#include "os/OS.Regions.h"
#include "os/OS.Surface.h"
#include "os/OS.Timers.h"
#include "os/OS.Windows.Internal.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.SyncObjs.h"
#include "rtl/RTL.Threads.h"

namespace {

// A backend being started (StartDisplayBackend). State goes None -> Opening -> None (installed)
// or Failed, on the UI thread; Done, Ok and Error are the opener's, under Lock.
enum class TStartState { None, Opening, Failed };
struct TBackendStart {
  // Atomic because AwaitDisplayBackend reads it on whichever thread calls, without taking Lock.
  std::atomic<TStartState> State{TStartState::None};
  std::mutex Lock;
  std::condition_variable Opened;
  bool Done = false;
  bool Ok = false;
  String Error;
  // A std::thread must not be destroyed while joinable, so FinishOpener joins it, at the latest
  // from FinalizeWindows.
  std::thread Opener;
  std::function<void()> Install;
  std::function<void(const String&)> Failed;
};
TBackendStart GStart;

// Wakes come from any thread: they read the backend through this, not through the owner.
std::atomic<TDisplayBackend*> GWakeBackend{nullptr};

// Waits for the result, not for the end of the thread, and does not join, so several threads can
// wait here at once.
void WaitForOpener() {
  std::unique_lock<std::mutex> lock(GStart.Lock);
  GStart.Opened.wait(lock, [] { return GStart.Done; });
}

// The opener is done: joined, and its result taken over (UI thread).
void FinishOpener() {
  // Done is set a little before the thread ends; the join covers its last steps. After it the
  // opener is gone, so the UI thread reads Ok and Error without the lock.
  WaitForOpener();
  if (GStart.Opener.joinable()) GStart.Opener.join();
}

}  // namespace

namespace detail {
namespace {
// Null before InitializeWindows and after FinalizeWindows.
TWindowManager* GManager = nullptr;
// Windows destroyed while a message of theirs may still be on the stack are freed when the
// outermost message loop comes round again.
std::vector<std::unique_ptr<TWindow>> GGraveyard;
// How many CallProc calls are on the stack. Above 0 a caller further up may still hold a TWindow
// pointer, so GGraveyard must not be emptied.
int GDispatchDepth = 0;
// Time and point of the message PeekMessage last returned, whether it was removed or only looked
// at; GetMessageTime and GetMessagePos report them.
DWORD GMessageTime = 0;
TPoint GMessagePos;

// Ignores the case of the ASCII letters only: 'a' (97) folds to 65 and equals 'A', while accented
// letters in different case stay different. Class names and registered message names are compared
// this way.
bool SameText(StringView A, StringView B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i) {
    Char a = A[i], b = B[i];
    if (a >= u'a' && a <= u'z') a = Char(a - 32);
    if (b >= u'a' && b <= u'z') b = Char(b - 32);
    if (a != b) return false;
  }
  return true;
}

uintptr_t Key(HWND Window) { return reinterpret_cast<uintptr_t>(Window); }
}  // namespace

// Needs an existing manager, since it dereferences GManager unchecked; code that may run before
// start-up or after shut-down asks HasWindowManager first.
TWindowManager& WM() { return *GManager; }
bool HasWindowManager() { return GManager != nullptr; }

bool IsUiThread() { return GManager && std::this_thread::get_id() == GManager->UiThread; }

TWindow* FindLocked(HWND Window) {
  if (!GManager || !Window) return nullptr;
  auto it = GManager->Windows.find(Key(Window));
  return it == GManager->Windows.end() ? nullptr : it->second.get();
}

// Lock is not recursive: code that already holds it has to call FindLocked, as this would block on
// itself.
TWindow* Find(HWND Window) {
  if (!GManager || !Window) return nullptr;
  std::lock_guard<std::mutex> lock(GManager->Lock);
  return FindLocked(Window);
}

// Follows parents only. An owner is another top-level window and is not climbed to.
TWindow* TopLevelOf(TWindow* W) {
  while (W && W->IsChild()) W = W->Parent;
  return W;
}

// A child's rectangle is relative to its parent's client area, so each ancestor adds its window
// position and its client offset. A child at 10,10 in a top-level window at 100,100 whose client
// area starts at 2,2 comes out at 112,112. A top-level rectangle is in screen coordinates already.
TPoint WindowOrigin(const TWindow* W) {
  TPoint p = W->Rect.TopLeft();
  for (const TWindow* parent = W->IsChild() ? W->Parent : nullptr; parent;
       parent = parent->IsChild() ? parent->Parent : nullptr)
    p += parent->Rect.TopLeft() + parent->Client.TopLeft();
  return p;
}

TPoint ClientOrigin(const TWindow* W) { return WindowOrigin(W) + W->Client.TopLeft(); }

namespace {
// The shared end of both posting functions; it trusts the caller's window check. The wake comes
// after the inner block because WakeUiThread takes the same lock.
void Post(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, const TPoint* ScreenPoint) {
  MSG m;
  m.hwnd = Window;
  m.message = Msg;
  m.wParam = WParam;
  m.lParam = LParam;
  m.time = static_cast<DWORD>(GetClock().NowMs());
  {
    std::lock_guard<std::mutex> lock(GManager->Lock);
    // Without a point of its own the message carries the cursor position at the time of posting,
    // not at the time it is taken.
    m.pt = ScreenPoint ? *ScreenPoint : GManager->CursorPos;
    GManager->Posted.push_back(m);
  }
  WakeUiThread();
}
}  // namespace

void PostInternal(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) { Post(Window, Msg, WParam, LParam, nullptr); }

void PostInternalAt(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, TPoint ScreenPoint) {
  Post(Window, Msg, WParam, LParam, &ScreenPoint);
}

// Runs only the first hook of the kind, which is the newest. That hook decides whether the older
// ones run, by calling CallNextHookEx. Without a hook the result is 0.
LRESULT CallHooks(int Kind, int Code, WPARAM WParam, LPARAM LParam) {
  for (const THook& hook : WM().Hooks)
    if (hook.Kind == Kind) return hook.Proc(Code, WParam, LParam);
  return 0;
}

// The test for an empty list has to come before FRects.Add: the first rectangle replaces the box,
// and later ones widen it. Adding 0,0,10,10 and then 90,90,100,100 gives the box 0,0,100,100.
void TUpdateArea::Add(const TRect& R) {
  FBounds = FRects.IsEmpty() ? R : TRect(std::min(FBounds.Left, R.Left), std::min(FBounds.Top, R.Top),
                                         std::max(FBounds.Right, R.Right), std::max(FBounds.Bottom, R.Bottom));
  FRects.Add(R);
}

}  // namespace detail

using namespace detail;

namespace {
// The wake function found by InitializeWindows. WakeUiThread goes on calling it, and
// FinalizeWindows puts it back.
void (*GPreviousWake)() = nullptr;
std::atomic<bool> GSynchronizePending{false};

// Runs on the thread that queues main-thread work. The flag is set before the wake so that the
// woken loop finds it; PeekCore resets it before it calls CheckSynchronize, so a request made
// during that call is served on the next round.
void WakeForSynchronize() {
  GSynchronizePending = true;
  WakeUiThread();
}

void ServeSendsHook() { ServePendingSends(); }
}  // namespace

namespace {

// ---- unit state --------------------------------------------------------------------------

void DeliverAbandonedSends() {
  // Releases threads still waiting in SendMessageTimeout at shut-down. Their sends count as done
  // with the result 0, though no procedure saw them. The records lie on the senders' stacks, so
  // the list is emptied under the same lock that lets the senders go on.
  std::lock_guard<std::mutex> lock(WM().Lock);
  for (TCrossSend* send : WM().Sent) send->Done = true;
  WM().Sent.clear();
  WM().SendDone.notify_all();
}

// ---- procedures --------------------------------------------------------------------------

// Calls the window's procedure; W must not be used after this returns (the call may destroy it).
LRESULT CallProc(TWindow* W, UINT Msg, WPARAM WParam, LPARAM LParam) {
  WNDPROC proc = W->Proc ? W->Proc : DefWindowProc;
  HWND handle = W->Handle;
  ++GDispatchDepth;
  // A destructor lowers the depth, so an exception leaving the procedure cannot keep the count
  // above 0 and the graveyard full for good.
  struct TLeave {
    ~TLeave() { --GDispatchDepth; }
  } leave;
  return proc(handle, Msg, WParam, LParam);
}

void CollectGarbage() {
  // PeekMessage calls this on each round. A nested loop, such as the one that moves a window, runs
  // inside a procedure, so the depth is not 0 there and the destroyed windows wait for the outer
  // loop.
  if (GDispatchDepth == 0 && WM().SendDepth == 0) GGraveyard.clear();
}

// Whether a window DC not yet released draws on Surface.
bool WindowDCsDrawOn(const TSurface* Surface);

// ---- z-order -----------------------------------------------------------------------------

std::vector<TWindow*>& SiblingList(TWindow* W) { return W->IsChild() ? W->Parent->Children : WM().TopLevels; }

bool IsTopmost(const TWindow* W) { return !W->IsChild() && (W->ExStyle & WS_EX_TOPMOST); }

void Unlink(TWindow* W) {
  auto& list = SiblingList(W);
  list.erase(std::remove(list.begin(), list.end(), W), list.end());
}

// Follows the whole chain: a dialog owned by another dialog of Owner counts too. A window does not
// count as its own.
bool IsOwnedBy(const TWindow* W, const TWindow* Owner) {
  for (const TWindow* o = W->Owner; o; o = o->Owner)
    if (o == Owner) return true;
  return false;
}

// The front window that runs a modal loop: shown, enabled and taking the activation while its
// owner is disabled. Other is left out.
TWindow* FrontModalWindow(const TWindow* Other) {
  // TopLevels is ordered front to back, so the first match is the frontmost one.
  for (TWindow* x : WM().TopLevels)
    if (x != Other && x->IsVisible() && x->IsEnabled() && !IsTopmost(x) && !(x->ExStyle & WS_EX_NOACTIVATE) &&
        x->Owner && !x->Owner->IsEnabled() && !(x->Style & WS_MINIMIZE))
      return x;
  return nullptr;
}

// The modal window that the top-level window W must stay behind, if any: W is neither topmost
// nor the modal window's own.
TWindow* ModalInFrontOf(const TWindow* W) {
  if (W->IsChild() || IsTopmost(W) || W->MessageOnly) return nullptr;
  TWindow* modal = FrontModalWindow(W);
  return modal && !IsOwnedBy(W, modal) ? modal : nullptr;
}

// Inserts W among its siblings. InsertAfter: HWND_TOP, HWND_BOTTOM or a sibling. Top-level
// windows stay in their band: topmost windows before all others.
void LinkWindow(TWindow* W, HWND InsertAfter) {
  auto& list = SiblingList(W);
  // Serves both a window already in the list and a new one. WS_CHILD, Parent and WS_EX_TOPMOST
  // must have their final values before the call, because they choose the list and the band.
  list.erase(std::remove(list.begin(), list.end(), W), list.end());
  // A window brought to the front while a modal window runs goes just behind it: the user keeps
  // seeing the window that holds the input.
  if (InsertAfter == HWND_TOP)
    if (TWindow* modal = ModalInFrontOf(W)) InsertAfter = modal->Handle;
  const bool topmost = IsTopmost(W);
  auto bandBegin = list.begin();
  auto bandEnd = list.end();
  if (!W->IsChild()) {
    // The topmost windows come first in TopLevels, so the first normal window is the border
    // between the bands. W is out of the list by now; left in, its changed topmost bit could put
    // the border in the wrong place.
    auto firstNormal = std::find_if(list.begin(), list.end(), [](TWindow* x) { return !IsTopmost(x); });
    if (topmost)
      bandEnd = firstNormal;
    else
      bandBegin = firstNormal;
  }
  // The front of the band is also the fallback for a sibling that is not found in it. In a band A,
  // B, C, an InsertAfter of B gives A, B, W, C, and HWND_BOTTOM gives A, B, C, W.
  auto pos = bandBegin;
  if (InsertAfter == HWND_BOTTOM) {
    pos = bandEnd;
  } else if (InsertAfter != HWND_TOP && InsertAfter != HWND_TOPMOST && InsertAfter != HWND_NOTOPMOST) {
    auto it = std::find_if(bandBegin, bandEnd, [&](TWindow* x) { return x->Handle == InsertAfter; });
    if (it != bandEnd) pos = it + 1;
  }
  list.insert(pos, W);
  if (!W->IsChild()) {
    // Owned windows stay above their owner (within the owner's band).
    std::vector<TWindow*> owned;
    // Owned windows of the same band move along to just in front of W and keep their order: W, X,
    // O with O owned by W becomes O, W, X. Only windows W owns directly are gathered, not those
    // owned by them in turn.
    for (TWindow* x : list)
      if (x->Owner == W && IsTopmost(x) == topmost) owned.push_back(x);
    if (!owned.empty()) {
      list.erase(std::remove_if(list.begin(), list.end(), [&](TWindow* x) {
                   return std::find(owned.begin(), owned.end(), x) != owned.end();
                 }),
                 list.end());
      list.insert(std::find(list.begin(), list.end(), W), owned.begin(), owned.end());
      for (TWindow* x : owned)
        if (x->Native) x->Native->ZOrderChanged();
    }
  }
  if (W->Native) W->Native->ZOrderChanged();
}

// ---- painting state ----------------------------------------------------------------------

TRect ClientBounds(const TWindow* W) { return TRect(0, 0, W->Client.Width(), W->Client.Height()); }

// Cuts R to the client area before adding it. When nothing is left, an erase is still noted if the
// window has damage already. UpdateErase is only switched on here, so damage without erase does
// not cancel an earlier request with it.
void UnionUpdate(TWindow* W, const TRect& R, bool Erase) {
  TRect r;
  if (!IntersectRect(r, R, ClientBounds(W))) {
    if (Erase && !W->Update.IsEmpty()) W->UpdateErase = true;
    return;
  }
  W->Update.Add(r);
  if (Erase) W->UpdateErase = true;
  WakeUiThread();
}

// True when the client area is not the whole window rectangle, which means there is a frame to
// draw with WM_NCPAINT.
bool HasNonClient(const TWindow* W) { return W->Client != TRect(0, 0, W->Rect.Width(), W->Rect.Height()); }

// Invalidates R (client coordinates of W) and, unless W clips its children, the parts of its
// visible children that R covers.
void InvalidateTree(TWindow* W, const TRect& R, bool Erase, bool AllChildren) {
  UnionUpdate(W, R, Erase);
  // A parent with WS_CLIPCHILDREN does not draw over its children, so their pixels stay good
  // unless the caller wants them repainted anyway.
  if ((W->Style & WS_CLIPCHILDREN) && !AllChildren) return;
  for (TWindow* child : W->Children) {
    if (!child->IsVisible()) continue;
    // Converted by subtracting the child's client origin: R starting at 50,50, with the child at
    // 40,40 and its client area offset by 2,2, starts at 8,8 in the child. What falls outside the
    // child is cut off by UnionUpdate.
    TRect inChild = R;
    inChild.Offset(-(child->Rect.Left + child->Client.Left), -(child->Rect.Top + child->Client.Top));
    InvalidateTree(child, inChild, Erase, AllChildren);
  }
}

void InvalidateAll(TWindow* W) { InvalidateTree(W, ClientBounds(W), true, true); }

// The parent's area that a child covered, so that it is painted again once the child moves away;
// the siblings it lay over paint their part of it too (a parent that clips its children leaves
// them alone otherwise).
void InvalidateParentArea(TWindow* W, const TRect& RectInParent) {
  if (!W->IsChild()) return;
  InvalidateTree(W->Parent, RectInParent, true, false);
  for (TWindow* sibling : W->Parent->Children) {
    if (sibling == W || !sibling->IsVisible()) continue;
    TRect inSibling = RectInParent;
    inSibling.Offset(-(sibling->Rect.Left + sibling->Client.Left), -(sibling->Rect.Top + sibling->Client.Top));
    InvalidateTree(sibling, inSibling, true, true);
    // The sibling's frame lies outside its client area, so the invalidation above does not reach
    // it and it needs a flag of its own.
    if (TRect overlap; HasNonClient(sibling) && IntersectRect(overlap, RectInParent, sibling->Rect))
      sibling->NcPaint = true;
  }
}

// Three separate reasons to paint: damaged client pixels, a paint asked for without damage, and a
// frame to draw. The last two have no rectangle, so code that sends WM_PAINT clears them
// afterwards.
bool NeedsPaint(const TWindow* W) { return !W->Update.IsEmpty() || W->InternalPaint || W->NcPaint; }

// Asks the whole chain of parents, while TWindow::IsVisible reads the window's own style bit only.
// A visible child of a hidden parent is not showing.
bool IsShowing(const TWindow* W) {
  for (; W; W = W->IsChild() ? W->Parent : nullptr) {
    if (!W->IsVisible() || W->MessageOnly) return false;
    if (!W->IsChild()) return true;
  }
  return false;
}

// Goes depth first, a parent before its children, so that a background is painted before what lies
// on it. InFilter turns true at the Filter window and is handed down, which limits the search to
// that window and its descendants. A hidden window cuts off its whole subtree.
TWindow* FindPaintTarget(TWindow* W, HWND Filter, bool InFilter) {
  if (!W->IsVisible()) return nullptr;
  InFilter = InFilter || !Filter || W->Handle == Filter;
  if (InFilter && NeedsPaint(W)) return W;
  for (TWindow* child : W->Children)
    if (TWindow* found = FindPaintTarget(child, Filter, InFilter)) return found;
  return nullptr;
}

// A top-level window shown disabled while another window has the user (an operation's progress
// over a window still being built) is not on the screen yet: its first frame waits until it is
// enabled, so that it is drawn once, finished, rather than once behind the other and again after.
bool HoldsFirstFrame(const TWindow* Top) {
  // The hold ends for good with the first presented frame: a window disabled later paints as
  // usual. A window without a native side is not held, as there is no screen to keep it from.
  if (Top->Presented || Top->IsEnabled() || !Top->Native) return false;
  for (const TWindow* other : WM().TopLevels)
    if (other != Top && other->IsVisible() && other->IsEnabled() && !other->MessageOnly && other->Native) return true;
  return false;
}

// WM_PAINT is not stored in a queue. Each call derives it from the windows' state, so it keeps
// coming back until that state is cleared.
TWindow* NextPaintWindow(HWND Filter) {
  for (TWindow* top : WM().TopLevels) {
    if (HoldsFirstFrame(top)) continue;
    if (TWindow* found = FindPaintTarget(top, Filter, false)) return found;
  }
  return nullptr;
}

// The top-level window's pixels follow its size (window rectangle).
void UpdateSurface(TWindow* W) {
  // Children draw on their top-level window's surface and message-only windows show nothing, so
  // neither gets one. A size change replaces the surface and loses its pixels, which is why
  // SetWindowPos invalidates the whole window after one.
  if (W->IsChild() || W->MessageOnly) return;
  const int width = std::max(0, W->Rect.Width());
  const int height = std::max(0, W->Rect.Height());
  if (W->UpdateLayered) return;  // the pixels come from UpdateLayeredWindow
  // The first paint usually copies over the whole window: its clear is owed until then.
  if (!W->Surface || W->Surface->GetWidth() != width || W->Surface->GetHeight() != height)
    W->Surface = std::make_unique<TSurface>(width, height, true);
}

// W may be a child, but Dirty is in the coordinates of its top-level window. The constant alpha
// counts only with WS_EX_LAYERED; alpha per pixel applies when the pixels came from
// UpdateLayeredWindow with ULW_ALPHA.
void PresentWindow(TWindow* W, const TRect& Dirty) {
  TWindow* top = TopLevelOf(W);
  if (!top || !top->Native || !top->Surface) return;
  const bool perPixel = top->UpdateLayered && (top->LayeredFlags & ULW_ALPHA);
  top->Native->Present(*top->Surface, Dirty, (top->ExStyle & WS_EX_LAYERED) ? top->LayeredAlpha : 255, perPixel);
  top->Presented = true;
}

// ---- queue -------------------------------------------------------------------------------

bool FilterMatches(const MSG& M, HWND Window, UINT First, UINT Last) {
  // First and Last both 0 mean no range. A window filter lets through messages for that window and
  // its descendants; the handle value -1 lets through only messages without a window, such as
  // those of PostThreadMessage.
  if (First != 0 || Last != 0) {
    if (M.message < First || M.message > Last) return false;
  }
  if (Window == reinterpret_cast<HWND>(intptr_t(-1))) return M.hwnd == nullptr;
  if (!Window) return true;
  if (M.hwnd == Window) return true;
  // Callers may hold the queue lock: look the window up without taking it again.
  const TWindow* w = FindLocked(M.hwnd);
  for (const TWindow* p = w && w->IsChild() ? w->Parent : nullptr; p; p = p->IsChild() ? p->Parent : nullptr)
    if (p->Handle == Window) return true;
  return false;
}

// True when the two ranges overlap: a filter of 10 to 20 meets 18 to 30, but not 21 to 30. A
// filter of 0 and 0 meets everything.
bool RangeIncludes(UINT First, UINT Last, UINT LowMsg, UINT HighMsg) {
  if (First == 0 && Last == 0) return true;
  return !(HighMsg < First || LowMsg > Last);
}

// The character travels beside the message because MSG has no room for it; TakeInput hands it on
// to TranslateMessage through GLastKeyChar.
struct TCookedInput {
  MSG Msg;
  Char Character = 0;
};
// Input already turned into messages but not yet taken, in arrival order. A peek with a filter can
// leave messages here for a later one.
std::deque<TCookedInput> GCooked;
// The character of the key message last taken from the queue, for TranslateMessage.
MSG GLastKeyMsg;
Char GLastKeyChar = 0;
// The system key last pressed: its release alone (Alt, F10) asks for the menu bar.
Char GLastSysKeyDown = 0;

bool TakeInput(MSG& Msg, HWND Window, UINT First, UINT Last, bool Remove) {
  const bool wantsInput =
      RangeIncludes(First, Last, WM_KEYFIRST, WM_KEYLAST) || RangeIncludes(First, Last, WM_MOUSEFIRST, WM_MOUSELAST) ||
      RangeIncludes(First, Last, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK);
  // Cooking routes and hooks an event, so it is not started for a filter that covers no input
  // message at all.
  if (!wantsInput) return false;
  // Input is cooked (routed, hit-tested, hooked) in arrival order, one event at a time.
  while (GCooked.empty() && !WM().Input.empty()) {
    // Copied and popped before it is cooked, because cooking a touch puts mouse events at the
    // front of this same queue.
    TInputEvent event = WM().Input.front();
    WM().Input.pop_front();
    TCookedInput cooked;
    if (CookInput(event, cooked.Msg)) {
      cooked.Character = event.Character;
      GCooked.push_back(cooked);
    }
  }
  for (auto it = GCooked.begin(); it != GCooked.end(); ++it) {
    if (!FilterMatches(it->Msg, Window, First, Last)) continue;
    Msg = it->Msg;
    // Merely looking at a message changes nothing. The last key, the Alt tracking and the key
    // state follow the messages actually taken, so GetKeyState agrees with the message being
    // handled rather than with input still waiting.
    if (Remove) {
      if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) {
        GLastKeyMsg = Msg;
        GLastKeyChar = it->Character;
      }
      // A click while Alt is held (a skin control tried out on the desktop) is no Alt alone.
      const UINT m = Msg.message;
      if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_NCLBUTTONDOWN ||
          m == WM_NCRBUTTONDOWN)
        GLastSysKeyDown = 0;
      GCooked.erase(it);
      UpdateKeyStateFromMessage(Msg);
    }
    return true;
  }
  return false;
}

bool PeekCore(MSG& Msg, HWND Window, UINT First, UINT Last, UINT Flags) {
  // If a display is still being opened, this waits for it and installs it, so the queue is read
  // with the backend in place. It throws when the opening failed.
  AwaitDisplayBackend();
  TWindowManager& wm = WM();
  const bool remove = (Flags & PM_REMOVE) != 0;
  // Desktop events become input first. Sends are served next, and their procedures may post
  // messages or destroy windows, so the queues are read only after that.
  if (wm.Backend) wm.Backend->PumpEvents();
  ServePendingSends();
  if (GSynchronizePending.exchange(false)) CheckSynchronize();
  {
    std::unique_lock<std::mutex> lock(wm.Lock);
    // Cleared before the queues are read: a wake that arrives later sets it again and keeps
    // WaitForWork from sleeping.
    wm.WakePending = false;
    for (auto it = wm.Posted.begin(); it != wm.Posted.end(); ++it) {
      if (!FilterMatches(*it, Window, First, Last)) continue;
      Msg = *it;
      if (remove) wm.Posted.erase(it);
      return true;
    }
    // Quit waits until no posted message matches, and it ignores the filter, so a loop that asks
    // for one window's messages gets it as well. Being a flag, two PostQuitMessage calls before it
    // is taken give one WM_QUIT with the later code.
    if (wm.QuitPosted) {
      Msg = MSG();
      Msg.message = WM_QUIT;
      Msg.wParam = static_cast<WPARAM>(wm.QuitCode);
      Msg.time = static_cast<DWORD>(GetClock().NowMs());
      Msg.pt = wm.CursorPos;
      if (remove) wm.QuitPosted = false;
      return true;
    }
  }
  if (TakeInput(Msg, Window, First, Last, remove)) return true;
  // Built from the windows' state, so PM_REMOVE makes no difference here: the message ends only
  // when BeginPaint or ValidateRect clears the damage. Paint comes after input, so repeated damage
  // does not hold up the user.
  if (RangeIncludes(First, Last, WM_PAINT, WM_PAINT) && Window != reinterpret_cast<HWND>(intptr_t(-1))) {
    if (TWindow* w = NextPaintWindow(Window)) {
      Msg = MSG();
      Msg.hwnd = w->Handle;
      Msg.message = WM_PAINT;
      Msg.time = static_cast<DWORD>(GetClock().NowMs());
      Msg.pt = wm.CursorPos;
      return true;
    }
  }
  if (RangeIncludes(First, Last, WM_TIMER, WM_TIMER)) {
    // The timer is only looked at first. It is taken once the filter has accepted it, so a refused
    // one stays due.
    MSG timer;
    if (TakeDueTimer(Window == reinterpret_cast<HWND>(intptr_t(-1)) ? nullptr : Window, false, timer) &&
        FilterMatches(timer, Window, First, Last)) {
      if (remove) TakeDueTimer(Window, true, timer);
      timer.pt = wm.CursorPos;
      Msg = timer;
      return true;
    }
  }
  return false;
}

// True when something is waiting that PeekMessage without filter would return.
bool HasWork() {
  TWindowManager& wm = WM();
  {
    std::lock_guard<std::mutex> lock(wm.Lock);
    if (!wm.Posted.empty() || !wm.Sent.empty() || wm.QuitPosted || wm.WakePending) return true;
  }
  if (GSynchronizePending) return true;
  // GCooked counts as well as Input: a filtered peek may have left messages there that an
  // unfiltered one would return.
  if (!wm.Input.empty() || !GCooked.empty()) return true;
  if (NextPaintWindow(nullptr)) return true;
  return NextTimerDue() <= GetClock().NowMs();
}

// Waits (UI thread) until something arrives or TimeoutMs (real ms; -1: no limit) passes.
void WaitForWork(Int64 TimeoutMs) {
  AwaitDisplayBackend();
  TWindowManager& wm = WM();
  const UInt64 due = NextTimerDue();
  // UINT64_MAX means there is no timer. Otherwise the shorter time wins: no limit (-1) with a
  // timer due in 40 ms waits 40, and a limit of 25 stays 25. With a manual clock the due time does
  // not limit the wait.
  if (due != UINT64_MAX && !GetClock().IsManual()) {
    const UInt64 now = GetClock().NowMs();
    const Int64 untilTimer = due > now ? static_cast<Int64>(due - now) : 0;
    if (TimeoutMs < 0 || untilTimer < TimeoutMs) TimeoutMs = untilTimer;
  }
  if (wm.Backend) {
    // The backend's wait is ended by the Wake call in WakeUiThread. It may return with nothing to
    // do, so callers check again and loop.
    wm.Backend->Wait(TimeoutMs);
    return;
  }
  std::unique_lock<std::mutex> lock(wm.Lock);
  // Tested under the lock before sleeping, so a post or wake that came between the caller's last
  // look and this wait is not missed.
  auto ready = [&] {
    return wm.WakePending || !wm.Posted.empty() || !wm.Sent.empty() || wm.QuitPosted || GSynchronizePending;
  };
  if (TimeoutMs < 0)
    wm.Wakeup.wait(lock, ready);
  else
    wm.Wakeup.wait_for(lock, std::chrono::milliseconds(TimeoutMs), ready);
  wm.WakePending = false;
}

TWindowClass* FindWindowClass(StringView Name) {
  if (!HasWindowManager()) return nullptr;
  for (auto& c : WM().Classes)
    if (SameText(c->Class.lpszClassName, Name)) return c.get();
  return nullptr;
}

// ---- destruction -------------------------------------------------------------------------

void SendDestroy(TWindow* W) {
  // The parent hears WM_DESTROY before its children. The children are gathered as handles, since a
  // handler may destroy some of them; those gone by their turn are skipped. The records stay in
  // place here, and FreeWindow removes them afterwards.
  HWND handle = W->Handle;
  CallProc(W, WM_DESTROY, 0, 0);
  W = Find(handle);
  if (!W) return;
  std::vector<HWND> children;
  for (TWindow* child : W->Children) children.push_back(child->Handle);
  for (HWND child : children)
    if (TWindow* c = Find(child)) SendDestroy(c);
}

void PurgeQueued(HWND Handle) {
  std::lock_guard<std::mutex> lock(WM().Lock);
  auto& posted = WM().Posted;
  posted.erase(std::remove_if(posted.begin(), posted.end(), [&](const MSG& m) { return m.hwnd == Handle; }),
               posted.end());
}

void FreeWindow(TWindow* W) {
  // Children go first, so WM_NCDESTROY runs from the innermost window outwards, the reverse of
  // WM_DESTROY.
  std::vector<HWND> children;
  for (TWindow* child : W->Children) children.push_back(child->Handle);
  for (HWND child : children)
    if (TWindow* c = Find(child)) FreeWindow(c);
  HWND handle = W->Handle;
  KillWindowTimers(handle);
  CallProc(W, WM_NCDESTROY, 0, 0);
  W = Find(handle);
  if (!W) return;
  // From here on the window is taken out of whatever still points at it: the input state, its
  // siblings' list, the windows it owns, its class's count and the messages already cooked for it.
  InputWindowDestroyed(W);
  if (!W->MessageOnly) Unlink(W);
  for (TWindow* top : WM().TopLevels)
    if (top->Owner == W) top->Owner = nullptr;
  if (W->Class) --W->Class->WindowCount;
  GCooked.erase(std::remove_if(GCooked.begin(), GCooked.end(), [&](const TCookedInput& c) { return c.Msg.hwnd == handle; }),
                GCooked.end());
  std::unique_ptr<TWindow> owned;
  {
    // Other threads look handles up in this map, so the entry leaves it under the lock. It goes
    // before the queue is purged, so that PostMessage refuses the handle by then.
    std::lock_guard<std::mutex> lock(WM().Lock);
    auto it = WM().Windows.find(reinterpret_cast<uintptr_t>(handle));
    owned = std::move(it->second);
    WM().Windows.erase(it);
  }
  PurgeQueued(handle);
  owned->Native.reset();
  // The pixels go at once, so that a program that makes and destroys windows without running its
  // message loop does not keep them all; only a DC still open on them (a paint that destroyed its
  // own window) leaves them to the record.
  if (!WindowDCsDrawOn(owned->Surface.get())) owned->Surface.reset();
  // The region became the window's property in SetWindowRgn, so it is freed here.
  if (owned->Region) DeleteObject(owned->Region);
  owned->Region = nullptr;
  GGraveyard.push_back(std::move(owned));
}

// ---- geometry helpers ----------------------------------------------------------------------

TRect ParentClientBounds(const TWindow* W) {
  // The area a maximized window fills: the parent's client area for a child, the work area of the
  // nearest monitor for a top-level window.
  if (W->IsChild()) return ClientBounds(W->Parent);
  TRect r;
  MONITORINFO info;
  if (GetMonitorInfo(MonitorFromRect(W->Rect, MONITOR_DEFAULTTONEAREST), info)) r = info.rcWork;
  return r;
}

void CalcClient(TWindow* W, const TRect& NewRect, const TRect& OldRect, const TRect& OldClient) {
  NCCALCSIZE_PARAMS params;
  // The procedure finds the new window rectangle in rgrc[0] and leaves the client rectangle there.
  // It is stored relative to the window's top-left: a window at 100,100 with a client area from
  // 102,102 keeps 2,2. A frame larger than the window collapses the client area to zero size
  // instead of turning it inside out. The window may be gone afterwards, so callers look it up
  // again.
  params.rgrc[0] = NewRect;
  params.rgrc[1] = OldRect;
  params.rgrc[2] = OldClient;
  HWND handle = W->Handle;
  CallProc(W, WM_NCCALCSIZE, 1, reinterpret_cast<LPARAM>(&params));
  W = Find(handle);
  if (!W) return;
  TRect client = params.rgrc[0];
  client.Offset(-NewRect.Left, -NewRect.Top);
  if (client.Right < client.Left) client.Right = client.Left;
  if (client.Bottom < client.Top) client.Bottom = client.Top;
  W->Client = client;
}

// Without waiting for a display being opened: its install tells every window its monitor's DPI.
void UpdateDpi(TWindow* W) {
  // Children have no monitor of their own here; they copy the DPI of their top-level window.
  if (W->IsChild()) {
    W->Dpi = TopLevelOf(W)->Dpi;
  } else {
    W->Dpi = detail::DpiAtRectNow(W->Rect);
  }
}

}  // namespace

bool detail::FirstFrameHeld(HWND Window) {
  const TWindow* w = Find(Window);
  return w && !w->IsChild() && HoldsFirstFrame(w);
}

// ---- unit --------------------------------------------------------------------------------


namespace detail {
void InitializeWindows() {
  GManager = new TWindowManager();
  // The calling thread becomes the UI thread. Creating and destroying windows, taking messages and
  // setting hooks are refused on other threads.
  GManager->UiThread = std::this_thread::get_id();
  GManager->UiThreadId = GetCurrentThreadId();
  InitializeInput();
  // The run-time library's main-thread work wakes the message loop, and its main-thread waits
  // deliver cross-thread sends.
  GPreviousWake = WakeMainThread;
  WakeMainThread = WakeForSynchronize;
  ServeMainThreadWait = ServeSendsHook;
}

void FinalizeWindows() {
  if (!GManager) return;
  // Each hook is put back only if it is still the one set here, so a function installed later by
  // other code stays.
  if (WakeMainThread == WakeForSynchronize) WakeMainThread = GPreviousWake;
  if (ServeMainThreadWait == ServeSendsHook) ServeMainThreadWait = nullptr;
  // Top-level windows first (their children go with them), then message-only ones.
  while (!GManager->TopLevels.empty()) DestroyWindow(GManager->TopLevels.front()->Handle);
  // Collected first because DestroyWindow erases from this map while it runs.
  std::vector<HWND> rest;
  for (auto& [key, w] : GManager->Windows)
    if (!w->IsChild()) rest.push_back(w->Handle);
  for (HWND h : rest) DestroyWindow(h);
  // With the windows gone nobody will answer a waiting sender, so the waits are ended while the
  // manager and its lock still exist.
  DeliverAbandonedSends();
  FinalizeInput();
  GCooked.clear();
  GGraveyard.clear();
  ResetTimers();
  // A start nobody needed: its display goes unused.
  if (GStart.State.load() != TStartState::None) {
    // A running opener has to be finished and joined. Its callbacks are then dropped without being
    // called.
    if (GStart.State.load() == TStartState::Opening) FinishOpener();
    GStart.Install = nullptr;
    GStart.Failed = nullptr;
    GStart.State.store(TStartState::None);
  }
  // Cleared before the backend is freed, so that later wakes no longer find it.
  GWakeBackend.store(nullptr);
  GManager->Backend.reset();
  delete GManager;
  GManager = nullptr;
}
}  // namespace detail

void StartDisplayBackend(std::function<bool(String& Error, std::vector<TMonitorDesc>& Monitors)> Open,
                         std::function<void()> Install, std::function<void(const String& Error)> Failed) {
  // Open runs on a thread of its own. Install and Failed run later on the UI thread, in the first
  // call that needs the display and so reaches AwaitDisplayBackend. A new start is refused only
  // while one is running; after a failure another may be tried.
  if (GStart.State.load() == TStartState::Opening) throw EInvalidOperation(u"a display backend is already starting");
  {
    std::lock_guard<std::mutex> lock(GStart.Lock);
    // Reset before State becomes Opening: a waiter would otherwise take the Done of an earlier
    // start for this one.
    GStart.Done = GStart.Ok = false;
    GStart.Error.clear();
  }
  GStart.Install = std::move(Install);
  GStart.Failed = std::move(Failed);
  GStart.State.store(TStartState::Opening);
  GStart.Opener = std::thread([open = std::move(Open)] {
    String error;
    std::vector<TMonitorDesc> monitors;
    bool ok = false;
    // A std::exception becomes the error text and a failed result, because an exception leaving a
    // thread's function ends the program.
    try {
      ok = open(error, monitors);
    } catch (const std::exception& e) {
      error = UTF8ToString(e.what());
    }
    // Published before anyone is told: a monitor asked for after the wait is the display's.
    if (ok) detail::PublishMonitors(monitors);
    {
      std::lock_guard<std::mutex> lock(GStart.Lock);
      GStart.Done = true;
      GStart.Ok = ok;
      GStart.Error = error;
    }
    GStart.Opened.notify_all();
  });
}

void AwaitDisplayBackend() {
  // Returns at once unless a start is in progress, which lets frequently called functions begin
  // with it.
  if (GStart.State.load(std::memory_order_acquire) != TStartState::Opening) return;
  // Other threads only wait for the result. Joining the opener and installing the backend are left
  // to the UI thread, so a thread coming back from here may still find no backend installed.
  if (!HasWindowManager() || !IsUiThread()) {
    WaitForOpener();
    return;
  }
  FinishOpener();
  // Settled before the install, which asks for monitors itself.
  std::function<void()> install = std::move(GStart.Install);
  std::function<void(const String&)> failed = std::move(GStart.Failed);
  // A moved-from std::function may still hold something, so both are emptied explicitly.
  GStart.Install = nullptr;
  GStart.Failed = nullptr;
  if (GStart.Ok) {
    GStart.State.store(TStartState::None);
    install();
    return;
  }
  GStart.State.store(TStartState::Failed);
  install = nullptr;  // what it holds for the install goes now
  // The call that needed the display learns of the failure twice, through the callback and through
  // the exception. State stays Failed, so later calls return without throwing again.
  if (failed) failed(GStart.Error);
  throw EDisplayUnavailable(GStart.Error);
}

void InstallDisplayBackend(std::unique_ptr<TDisplayBackend> Backend) {
  TWindowManager& wm = WM();
  // The native windows came from the old backend, so they go before it does. The wake pointer is
  // cleared for the same reason before the backend is replaced.
  for (TWindow* top : wm.TopLevels) top->Native.reset();
  GWakeBackend.store(nullptr);
  wm.Backend = std::move(Backend);
  GWakeBackend.store(wm.Backend.get());
  // A null Backend leaves the windows alive without a native side. With a new one the monitors are
  // set first, and the windows that already exist then get native windows with their bounds,
  // visibility and large icon.
  if (wm.Backend) {
    SetMonitors(wm.Backend->GetMonitors());
    for (TWindow* top : wm.TopLevels) {
      top->Native = wm.Backend->CreateNativeWindow(top->Handle);
      if (top->Native) {
        top->Native->SetBounds(top->Rect);
        top->Native->SetVisible(top->IsVisible());
        if (top->IconBig) top->Native->SetIcon(top->IconBig);
      }
    }
  }
}

TDisplayBackend* GetDisplayBackend() {
  AwaitDisplayBackend();
  return HasWindowManager() ? WM().Backend.get() : nullptr;
}

DWORD GetUiThreadId() { return HasWindowManager() ? WM().UiThreadId : 0; }

// ---- classes -----------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS& Class) {
  // Refuses an empty name and one already registered, ignoring ASCII case. The first class gets
  // the atom 0xC001, the second 0xC002; classes are looked up by name, not by atom.
  if (Class.lpszClassName.empty() || FindWindowClass(Class.lpszClassName)) return 0;
  auto c = std::make_unique<TWindowClass>();
  c->Class = Class;
  WM().Classes.push_back(std::move(c));
  return static_cast<ATOM>(0xC000 + WM().Classes.size());
}

BOOL UnregisterClass(StringView ClassName, HINSTANCE) {
  TWindowClass* c = FindWindowClass(ClassName);
  // Windows hold a plain pointer to their class, so it has to stay until FreeWindow has counted
  // the last of them down.
  if (!c || c->WindowCount > 0) return 0;
  auto& classes = WM().Classes;
  classes.erase(std::find_if(classes.begin(), classes.end(), [&](auto& x) { return x.get() == c; }));
  return 1;
}

BOOL GetClassInfo(HINSTANCE, StringView ClassName, WNDCLASS& Class) {
  TWindowClass* c = FindWindowClass(ClassName);
  if (!c) return 0;
  Class = c->Class;
  return 1;
}

String GetClassName(HWND Window) {
  TWindow* w = Find(Window);
  return w && w->Class ? w->Class->Class.lpszClassName : String();
}

DWORD GetClassStyle(HWND Window) {
  TWindow* w = Find(Window);
  return w && w->Class ? w->Class->Class.style : 0;
}

// ---- creation and destruction --------------------------------------------------------------

HWND CreateWindowEx(DWORD ExStyle, StringView ClassName, StringView WindowName, DWORD Style, int X, int Y, int Width,
                    int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param) {
  if (!HasWindowManager() || !IsUiThread()) return nullptr;
  TWindowClass* cls = FindWindowClass(ClassName);
  if (!cls) return nullptr;
  // Parent has three meanings: HWND_MESSAGE makes a message-only window, with WS_CHILD it is the
  // parent, and otherwise its top-level window becomes the owner. A handle that names no window
  // makes the creation fail.
  const bool messageOnly = Parent == HWND_MESSAGE;
  TWindow* parent = messageOnly ? nullptr : Find(Parent);
  if (Parent && !messageOnly && !parent) return nullptr;
  if ((Style & WS_CHILD) && !parent) return nullptr;

  auto owned = std::make_unique<TWindow>();
  TWindow* w = owned.get();
  w->Class = cls;
  w->Proc = cls->Class.lpfnWndProc;
  // The window starts hidden whatever Style says, so nothing is shown before WM_CREATE has been
  // answered; ShowWindow at the end does it. The CREATESTRUCT still carries the style as
  // requested.
  w->Style = Style & ~WS_VISIBLE;
  w->ExStyle = ExStyle;
  w->Text = String(WindowName);
  w->Instance = Instance;
  w->MessageOnly = messageOnly;
  if (Style & WS_CHILD) {
    w->Parent = parent;
    w->Id = reinterpret_cast<LONG_PTR>(Menu);
  } else if (parent) {
    w->Owner = TopLevelOf(parent);
  }
  w->Rect = Bounds(X, Y, std::max(0, Width), std::max(0, Height));
  // Provisional: the client area has no frame until WM_NCCALCSIZE has been answered below.
  w->Client = TRect(0, 0, w->Rect.Width(), w->Rect.Height());
  {
    std::lock_guard<std::mutex> lock(WM().Lock);
    // Handles count up in steps of 4 (0x10010, 0x10014 and so on) and are not handed out again, so
    // a stale handle finds no window instead of a different one.
    w->Handle = reinterpret_cast<HWND>(WM().NextHandle);
    WM().NextHandle += 4;
    WM().Windows.emplace(reinterpret_cast<uintptr_t>(w->Handle), std::move(owned));
  }
  ++cls->WindowCount;
  HWND handle = w->Handle;
  if (!messageOnly) {
    if (w->IsChild()) {
      w->Parent->Children.push_back(w);  // new children go to the bottom of their siblings
    } else {
      LinkWindow(w, HWND_TOP);
    }
  }
  UpdateDpi(w);
  if (!w->IsChild() && !messageOnly && WM().Backend) w->Native = WM().Backend->CreateNativeWindow(handle);
  if (w->Native) w->Native->SetBounds(w->Rect);

  CREATESTRUCT cs;
  cs.lpCreateParams = Param;
  cs.hInstance = Instance;
  cs.hMenu = Menu;
  cs.hwndParent = Parent;
  cs.cx = w->Rect.Width();
  cs.cy = w->Rect.Height();
  cs.x = X;
  cs.y = Y;
  cs.style = static_cast<LONG>(Style);
  cs.lpszName = String(WindowName);
  cs.lpszClass = String(ClassName);
  cs.dwExStyle = ExStyle;
  try {
    // The window can vanish in each of these messages, hence the lookups between them. An answer
    // of 0 to WM_NCCREATE frees it without WM_DESTROY, while -1 from WM_CREATE takes the full way
    // through DestroyWindow.
    if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
      if ((w = Find(handle))) FreeWindow(w);
      return nullptr;
    }
    if (!(w = Find(handle))) return nullptr;
    CalcClient(w, w->Rect, w->Rect, w->Client);
    if (!(w = Find(handle))) return nullptr;
    if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
      DestroyWindow(handle);
      return nullptr;
    }
  } catch (...) {
    // An exception in a handler must not leave a half-made window in the manager: it is destroyed,
    // then the exception goes on to the caller.
    DestroyWindow(handle);
    throw;
  }
  if (!(w = Find(handle))) return nullptr;
  w->Created = true;
  UpdateSurface(w);
  const TRect client = w->Client;
  // The first size and position are announced here, because no SetWindowPos call has changed the
  // rectangle yet. WM_MOVE carries the corner of the client area, not that of the window.
  CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
  if (!(w = Find(handle))) return nullptr;
  CallProc(w, WM_MOVE, 0, MAKELPARAM(w->Rect.Left + client.Left, w->Rect.Top + client.Top));
  if (!(w = Find(handle))) return nullptr;
  if (Style & WS_VISIBLE) ShowWindow(handle, (ExStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  return IsWindow(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND Window) {
  if (!IsUiThread()) return 0;
  TWindow* w = Find(Window);
  // Destroying makes a second call return 0 when a handler asks for the window's destruction while
  // it is already under way.
  if (!w || w->Destroying) return 0;
  w->Destroying = true;
  // Owned windows go first.
  std::vector<HWND> owned;
  for (TWindow* top : WM().TopLevels)
    if (top->Owner == w) owned.push_back(top->Handle);
  for (HWND h : owned) DestroyWindow(h);
  if (!(w = Find(Window))) return 1;
  // Hidden while it is still whole, so that the parent repaints the place and the activation
  // passes to another window before WM_DESTROY is sent.
  if (w->IsVisible())
    SetWindowPos(Window, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!(w = Find(Window))) return 1;
  SendDestroy(w);
  if ((w = Find(Window))) FreeWindow(w);
  return 1;
}

BOOL IsWindow(HWND Window) { return Find(Window) != nullptr; }

BOOL IsChild(HWND Parent, HWND Window) {
  TWindow* w = Find(Window);
  if (!w || !Parent) return 0;
  for (TWindow* p = w->IsChild() ? w->Parent : nullptr; p; p = p->IsChild() ? p->Parent : nullptr)
    if (p->Handle == Parent) return 1;
  return 0;
}

HWND GetParent(HWND Window) {
  TWindow* w = Find(Window);
  if (!w) return nullptr;
  if (w->IsChild()) return w->Parent->Handle;
  return w->Owner ? w->Owner->Handle : nullptr;
}

HWND SetParent(HWND Window, HWND NewParent) {
  TWindow* w = Find(Window);
  TWindow* parent = NewParent ? Find(NewParent) : nullptr;
  if (!w || (NewParent && !parent)) return nullptr;
  for (TWindow* p = parent; p; p = p->IsChild() ? p->Parent : nullptr)
    if (p == w) return nullptr;  // would make a cycle
  HWND old = w->IsChild() ? w->Parent->Handle : nullptr;
  const bool visible = w->IsVisible();
  // Worked out before the links change, as WindowOrigin follows them. A window made top-level
  // stays where it was on the screen; one given a parent keeps the numbers of its Rect, which then
  // count from that parent's client area.
  const TRect screenRect = TRect(WindowOrigin(w), w->Rect.Width(), w->Rect.Height());
  if (visible && w->IsChild()) InvalidateParentArea(w, w->Rect);
  // SiblingList goes by the present parent and style, so the window has to leave its old list
  // before either changes.
  if (!w->MessageOnly) Unlink(w);
  if (parent) {
    w->Parent = parent;
    w->Style |= WS_CHILD;
    w->Style &= ~WS_POPUP;
    w->Owner = nullptr;
    // A child is drawn on its top-level window's surface, so its own surface and native window are
    // given up. It joins its new siblings in front, unlike a newly created child, which goes to
    // the back.
    w->Native.reset();
    w->Surface.reset();
    parent->Children.insert(parent->Children.begin(), w);
  } else {
    w->Parent = nullptr;
    w->Style &= ~WS_CHILD;
    w->Rect = screenRect;
    LinkWindow(w, HWND_TOP);
    if (WM().Backend) w->Native = WM().Backend->CreateNativeWindow(Window);
    if (w->Native) {
      w->Native->SetBounds(w->Rect);
      w->Native->SetVisible(visible);
      if (w->IconBig) w->Native->SetIcon(w->IconBig);
    }
    UpdateSurface(w);
  }
  // A message-only window has joined one of the ordinary lists by now, so it becomes an ordinary
  // window.
  w->MessageOnly = false;
  UpdateDpi(w);
  if (visible) InvalidateAll(w);
  return old;
}

std::string GetWindowExportHandle(HWND Window) {
  TWindow* w = Find(GetAncestor(Window, GA_ROOT));
  return w && w->Native ? w->Native->ExportHandle() : std::string();
}

HWND GetAncestor(HWND Window, UINT Flags) {
  TWindow* w = Find(Window);
  if (!w) return nullptr;
  switch (Flags) {
    case GA_PARENT:
      return w->IsChild() ? w->Parent->Handle : GetDesktopWindow();
    case GA_ROOT:
      return TopLevelOf(w)->Handle;
    case GA_ROOTOWNER: {
      // Climbs the parents first and the owners after that: a button in a dialog owned by the main
      // window yields the main window.
      TWindow* top = TopLevelOf(w);
      while (top->Owner) top = top->Owner;
      return top->Handle;
    }
  }
  return nullptr;
}

HWND GetModalWindowInFront(HWND Window) {
  TWindow* w = Find(Window);
  TWindow* modal = w ? ModalInFrontOf(w) : nullptr;
  return modal ? modal->Handle : nullptr;
}

HWND GetWindow(HWND Window, UINT Cmd) {
  TWindow* w = Find(Window);
  if (!w) return nullptr;
  if (Cmd == GW_OWNER) return w->Owner ? w->Owner->Handle : nullptr;
  if (Cmd == GW_CHILD) return w->Children.empty() ? nullptr : w->Children.front()->Handle;
  if (Cmd == GW_ENABLEDPOPUP) {
    for (TWindow* top : WM().TopLevels)
      if (top->Owner == w && top->IsVisible() && top->IsEnabled()) return top->Handle;
    return nullptr;
  }
  if (w->MessageOnly) return nullptr;
  // The list is front to back, so GW_HWNDNEXT is the window just behind and GW_HWNDPREV the one
  // just in front.
  auto& list = SiblingList(w);
  auto it = std::find(list.begin(), list.end(), w);
  switch (Cmd) {
    case GW_HWNDFIRST:
      return list.front()->Handle;
    case GW_HWNDLAST:
      return list.back()->Handle;
    case GW_HWNDNEXT:
      return it + 1 != list.end() ? (*(it + 1))->Handle : nullptr;
    case GW_HWNDPREV:
      return it != list.begin() ? (*(it - 1))->Handle : nullptr;
  }
  return nullptr;
}

HWND GetTopWindow(HWND Window) {
  if (!Window) return WM().TopLevels.empty() ? nullptr : WM().TopLevels.front()->Handle;
  return GetWindow(Window, GW_CHILD);
}

// A reserved value, 4 below the first handle given out, so Find knows no window by it and calls
// that look a window up fail on it.
HWND GetDesktopWindow() { return reinterpret_cast<HWND>(uintptr_t(0x10010 - 4)); }

BOOL EnumWindows(const WNDENUMPROC& Func) {
  // Works on a copy of the handles, as Func may create, destroy or reorder windows. Those
  // destroyed meanwhile are skipped and new ones are not visited. A 0 from Func ends the walk and
  // is the result.
  std::vector<HWND> handles;
  for (TWindow* top : WM().TopLevels) handles.push_back(top->Handle);
  for (HWND h : handles)
    if (IsWindow(h) && !Func(h)) return 0;
  return 1;
}

BOOL EnumThreadWindows(DWORD ThreadId, const WNDENUMPROC& Func) {
  if (ThreadId != WM().UiThreadId) return 0;
  return EnumWindows(Func);
}

namespace {
bool EnumChildren(TWindow* W, const WNDENUMPROC& Func) {
  // A child is visited before its own children. It is looked up again after Func, which may have
  // destroyed it.
  std::vector<HWND> handles;
  for (TWindow* child : W->Children) handles.push_back(child->Handle);
  for (HWND h : handles) {
    TWindow* c = Find(h);
    if (!c) continue;
    if (!Func(h)) return false;
    if ((c = Find(h)) && !EnumChildren(c, Func)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND Parent, const WNDENUMPROC& Func) {
  TWindow* w = Find(Parent);
  if (!w) return 0;
  return EnumChildren(w, Func) ? 1 : 0;
}

HWND FindWindow(StringView ClassName, StringView WindowName) {
  // An empty name matches whatever is there. The class is compared without regard to ASCII case,
  // the title exactly, and the frontmost match wins. Message-only windows are not in this list.
  for (TWindow* top : WM().TopLevels) {
    if (!ClassName.empty() && !SameText(top->Class->Class.lpszClassName, ClassName)) continue;
    if (!WindowName.empty() && top->Text != WindowName) continue;
    return top->Handle;
  }
  return nullptr;
}

// ---- window data -------------------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND Window, int Index) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  switch (Index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(w->Instance);
    case GWLP_HWNDPARENT:
      return reinterpret_cast<LONG_PTR>(w->IsChild() ? w->Parent->Handle : (w->Owner ? w->Owner->Handle : nullptr));
    case GWLP_ID:
      return w->Id;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->Style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->ExStyle);
    case GWLP_USERDATA:
      return w->UserData;
  }
  return 0;
}

LONG_PTR SetWindowLongPtr(HWND Window, int Index, LONG_PTR Value) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtr(Window, Index);
  switch (Index) {
    case GWLP_WNDPROC:
      w->Proc = reinterpret_cast<WNDPROC>(Value);
      break;
    case GWLP_HINSTANCE:
      w->Instance = reinterpret_cast<HINSTANCE>(Value);
      break;
    case GWLP_HWNDPARENT:
      if (!w->IsChild()) {
        TWindow* owner = Find(reinterpret_cast<HWND>(Value));
        // An owner is kept as a top-level window, so a child handed in stands for the window it
        // lies in. A handle that names none leaves the window without an owner.
        w->Owner = owner ? TopLevelOf(owner) : nullptr;
        if (w->Native) w->Native->OwnerChanged();
      }
      break;
    case GWLP_ID:
      w->Id = Value;
      break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      const bool ex = Index == GWL_EXSTYLE;
      STYLESTRUCT ss;
      ss.styleOld = static_cast<DWORD>(old);
      ss.styleNew = static_cast<DWORD>(Value);
      if (!ex) ss.styleNew = (ss.styleNew & ~WS_VISIBLE) | (ss.styleOld & WS_VISIBLE);  // ShowWindow's business
      // The procedure gets the structure by address and may alter styleNew before it is stored.
      CallProc(w, WM_STYLECHANGING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&ss));
      if (!(w = Find(Window))) return old;
      const bool wasTopmost = IsTopmost(w);
      (ex ? w->ExStyle : w->Style) = ss.styleNew;
      // Without WS_EX_LAYERED the window draws normally again. UpdateLayered has to be cleared
      // first, because UpdateSurface leaves the surface alone while it is set.
      if (ex && !(w->ExStyle & WS_EX_LAYERED)) {
        w->UpdateLayered = false;
        w->LayeredAlpha = 255;
        UpdateSurface(w);
      }
      // TopLevels keeps topmost windows ahead of the rest, so a window whose topmost bit changed
      // is linked anew, at the front of its new band.
      if (!w->IsChild() && !w->MessageOnly && wasTopmost != IsTopmost(w)) LinkWindow(w, HWND_TOP);
      if (w->Native && ss.styleNew != ss.styleOld) ex ? w->Native->ExStyleChanged() : w->Native->StyleChanged();
      CallProc(w, WM_STYLECHANGED, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&ss));
      break;
    }
    case GWLP_USERDATA:
      w->UserData = Value;
      break;
    default:
      return 0;
  }
  return old;
}

BOOL SetWindowText(HWND Window, StringView Text) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  // A StringView need not end in a null, but WM_SETTEXT carries a bare pointer to terminated text,
  // hence the copy.
  String copy(Text);
  return SendMessage(Window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) ? 1 : 0;
}

// Reads the stored text directly. No WM_GETTEXT is sent, so a procedure that answers that message
// itself is not asked.
String GetWindowText(HWND Window) {
  TWindow* w = Find(Window);
  return w ? w->Text : String();
}

DWORD GetWindowThreadProcessId(HWND Window, DWORD* ProcessId) {
  if (ProcessId) *ProcessId = static_cast<DWORD>(::getpid());
  return IsWindow(Window) ? WM().UiThreadId : 0;
}

// ---- messages ----------------------------------------------------------------------------

LRESULT CallWindowProc(WNDPROC Proc, HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!Proc) return 0;
  return Proc(Window, Msg, WParam, LParam);
}

LRESULT SendMessage(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  uintptr_t result = 0;
  SendMessageTimeout(Window, Msg, WParam, LParam, SMTO_NORMAL, INFINITE, &result);
  return static_cast<LRESULT>(result);
}

LRESULT SendMessageTimeout(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam, UINT, UINT Timeout,
                           uintptr_t* Result) {
  // On the UI thread the procedure is called directly and Timeout plays no part. Another thread
  // queues a record that lies on its own stack and sleeps until ServePendingSends marks it done.
  // The return value is 1 when the send was completed, and the procedure's answer goes to Result,
  // which is 0 in the other cases.
  if (Result) *Result = 0;
  if (!HasWindowManager()) return 0;
  if (Window == HWND_BROADCAST) {
    // The windows are sent to one after another, each with the full Timeout, and their answers are
    // dropped.
    std::vector<HWND> handles;
    EnumWindows([&](HWND h) {
      handles.push_back(h);
      return 1;
    });
    for (HWND h : handles) SendMessageTimeout(h, Msg, WParam, LParam, 0, Timeout, nullptr);
    return 1;
  }
  if (IsUiThread()) {
    TWindow* w = Find(Window);
    if (!w) return 0;
    LRESULT r = CallProc(w, Msg, WParam, LParam);
    if (Result) *Result = static_cast<uintptr_t>(r);
    return 1;
  }
  TWindowManager& wm = WM();
  TCrossSend send;
  send.Window = Window;
  send.Msg = Msg;
  send.WParam = WParam;
  send.LParam = LParam;
  {
    std::lock_guard<std::mutex> lock(wm.Lock);
    // Checked and queued under one lock, so the window cannot leave the map in between. If it is
    // destroyed before its turn, the sender gets the result 0.
    if (!FindLocked(Window)) return 0;
    wm.Sent.push_back(&send);
  }
  WakeUiThread();
  std::unique_lock<std::mutex> lock(wm.Lock);
  if (Timeout == INFINITE) {
    wm.SendDone.wait(lock, [&] { return send.Done; });
  } else if (!wm.SendDone.wait_for(lock, std::chrono::milliseconds(Timeout), [&] { return send.Done; })) {
    // Still queued means the UI thread has not begun with it: the record is withdrawn and the
    // message is never delivered.
    auto it = std::find(wm.Sent.begin(), wm.Sent.end(), &send);
    if (it != wm.Sent.end()) {
      wm.Sent.erase(it);
      return 0;
    }
    // Being delivered right now: the record lives on this stack, so wait for the end.
    wm.SendDone.wait(lock, [&] { return send.Done; });
  }
  if (Result) *Result = static_cast<uintptr_t>(send.Result);
  return 1;
}

bool ServePendingSends() {
  // A sender sleeps until its record is done, so the message loop and the UI thread's waits all
  // come through here.
  if (!IsUiThread()) return false;
  TWindowManager& wm = WM();
  bool any = false;
  for (;;) {
    TCrossSend* send;
    {
      // One record is taken at a time and the lock is let go before the call. The procedure can
      // then post or send, and if it runs a message loop of its own, that loop serves the sends
      // still queued.
      std::lock_guard<std::mutex> lock(wm.Lock);
      if (wm.Sent.empty()) break;
      send = wm.Sent.front();
      wm.Sent.pop_front();
    }
    any = true;
    LRESULT result = 0;
    std::exception_ptr error;
    ++wm.SendDepth;
    try {
      if (TWindow* w = Find(send->Window)) result = CallProc(w, send->Msg, send->WParam, send->LParam);
    } catch (...) {
      // Kept until the sender has been released; leaving at once would let it wait for an answer
      // that never comes.
      error = std::current_exception();
    }
    --wm.SendDepth;
    {
      std::lock_guard<std::mutex> lock(wm.Lock);
      // Result and Done are written under the lock the sender waits with. Once it is released the
      // sender may return and its stack record is gone, so send is not touched after this block.
      send->Result = result;
      send->Done = true;
    }
    wm.SendDone.notify_all();
    // The sender gets 0; the exception goes on through the UI thread's loop.
    if (error) std::rethrow_exception(error);
  }
  return any;
}

BOOL InSendMessage() { return HasWindowManager() && WM().SendDepth > 0; }

BOOL PostMessage(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!HasWindowManager()) return 0;
  if (Window == HWND_BROADCAST) {
    std::vector<HWND> handles;
    {
      // May run on another thread, so the handles are gathered from the map under the lock.
      // PostInternal takes that lock itself, so the posting follows after the block.
      std::lock_guard<std::mutex> lock(WM().Lock);
      for (auto& [key, w] : WM().Windows)
        if (!w->IsChild() && !w->MessageOnly) handles.push_back(w->Handle);
    }
    for (HWND h : handles) PostInternal(h, Msg, WParam, LParam);
    return 1;
  }
  // A null Window is allowed and posts a message that belongs to no window.
  if (Window) {
    std::lock_guard<std::mutex> lock(WM().Lock);
    if (!FindLocked(Window)) return 0;
  }
  PostInternal(Window, Msg, WParam, LParam);
  return 1;
}

BOOL PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (!HasWindowManager() || ThreadId != WM().UiThreadId) return 0;
  PostInternal(nullptr, Msg, WParam, LParam);
  return 1;
}

void PostQuitMessage(int ExitCode) {
  {
    std::lock_guard<std::mutex> lock(WM().Lock);
    WM().QuitPosted = true;
    WM().QuitCode = ExitCode;
  }
  WakeUiThread();
}

BOOL PeekMessage(MSG& Msg, HWND Window, UINT First, UINT Last, UINT RemoveFlags) {
  if (!IsUiThread()) return 0;
  CollectGarbage();
  if (!PeekCore(Msg, Window, First, Last, RemoveFlags)) return 0;
  GMessageTime = Msg.time;
  GMessagePos = Msg.pt;
  // The hook gets the message by address, so it can change it before the caller sees it. It runs
  // for peeks without removal too; WParam tells the two apart.
  CallHooks(WH_GETMESSAGE, HC_ACTION, RemoveFlags & PM_REMOVE, reinterpret_cast<LPARAM>(&Msg));
  return 1;
}

BOOL GetMessage(MSG& Msg, HWND Window, UINT First, UINT Last) {
  // Three results: 1 for a message, 0 for WM_QUIT and -1 for the wrong thread or a bad handle. A
  // loop that only tests for non-zero would go on after -1.
  if (!IsUiThread()) return -1;
  if (Window && Window != reinterpret_cast<HWND>(intptr_t(-1)) && !IsWindow(Window)) return -1;
  while (!PeekMessage(Msg, Window, First, Last, PM_REMOVE)) WaitForWork(-1);
  return Msg.message == WM_QUIT ? 0 : 1;
}

BOOL WaitMessage() {
  if (!IsUiThread()) return 0;
  AwaitDisplayBackend();
  TWindowManager& wm = WM();
  for (;;) {
    // A backend's wait ends when a desktop event arrives but leaves it with the backend: turn it
    // into input first, or the loop would wake for it again and again without ever handling it.
    if (wm.Backend) wm.Backend->PumpEvents();
    if (HasWork()) return 1;
    WaitForWork(-1);
    // The sender is blocked until it is answered, so this is not left to the caller's next peek.
    ServePendingSends();
  }
}

DWORD MsgWaitForReady(const std::function<bool()>& Ready, DWORD TimeoutMs, DWORD WakeMask) {
  // Waits without dispatching queued messages but still serves cross-thread sends, so that a
  // thread whose work Ready waits for can send to a window here. Ready is asked once per round, so
  // whoever makes it true should also call WakeUiThread; otherwise the change is noticed only when
  // something else ends the wait.
  if (!IsUiThread()) return WAIT_FAILED;
  // Measured with the steady clock, so a manual GetClock does not stretch or shorten the time-out.
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    ServePendingSends();
    if (Ready && Ready()) return WAIT_OBJECT_0;
    // GetQueueStatus returns the waiting kinds in the upper 16 bits, hence the shift.
    if (WakeMask && (GetQueueStatus(WakeMask) >> 16) != 0) return WAIT_OBJECT_0 + 1;
    Int64 remaining = -1;
    if (TimeoutMs != INFINITE) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
      if (elapsed >= TimeoutMs) return WAIT_TIMEOUT;
      // A wake may be for something else, so the rest is counted from the start each time: of 500
      // ms, 180 gone leave 320.
      remaining = TimeoutMs - elapsed;
    }
    WaitForWork(remaining);
  }
}

void WakeUiThread() {
  // Callable from other threads, but not with the manager's Lock held, since it is taken here. The
  // flag is set before the notification, so a UI thread just about to sleep sees it and stays
  // awake.
  if (!HasWindowManager()) return;
  TWindowManager& wm = WM();
  {
    std::lock_guard<std::mutex> lock(wm.Lock);
    wm.WakePending = true;
  }
  wm.Wakeup.notify_all();
  if (TDisplayBackend* backend = GWakeBackend.load()) backend->Wake();
  // A main thread waiting inside the run-time library must wake too, to serve sends.
  if (GPreviousWake) GPreviousWake();
}

DWORD GetQueueStatus(UINT Flags) {
  // Reports without taking messages. The kinds asked for in Flags come back in the upper 16 bits,
  // and the lower 16 are 0.
  TWindowManager& wm = WM();
  DWORD status = 0;
  {
    std::lock_guard<std::mutex> lock(wm.Lock);
    if (!wm.Posted.empty() || wm.QuitPosted) status |= QS_POSTMESSAGE;
    if (!wm.Sent.empty()) status |= QS_SENDMESSAGE;
  }
  // Input counts whether cooked or not. What is neither a move nor a key falls under
  // QS_MOUSEBUTTON, so the wheel and touch do as well.
  for (const TInputEvent& e : wm.Input)
    status |= e.Kind == TInputKind::MouseMove ? QS_MOUSEMOVE
              : (e.Kind == TInputKind::Key || e.Kind == TInputKind::Char) ? QS_KEY
                                                                             : QS_MOUSEBUTTON;
  for (const TCookedInput& c : GCooked)
    status |= c.Msg.message == WM_MOUSEMOVE ? QS_MOUSEMOVE
              : (c.Msg.message >= WM_KEYFIRST && c.Msg.message <= WM_KEYLAST) ? QS_KEY
                                                                               : QS_MOUSEBUTTON;
  if (NextPaintWindow(nullptr)) status |= QS_PAINT;
  if (NextTimerDue() <= GetClock().NowMs()) status |= QS_TIMER;
  status &= Flags;
  return status << 16;
}

DWORD GetMessageTime() { return GMessageTime; }
DWORD GetMessagePos() { return static_cast<DWORD>(MAKELPARAM(GMessagePos.X, GMessagePos.Y)); }

UINT RegisterWindowMessage(StringView Name) {
  // The names live as long as the process and have a lock of their own, so this works on other
  // threads and without a window manager. The same name, ignoring ASCII case, gives the same
  // number each time.
  static std::mutex lock;
  static std::vector<String> names;
  if (Name.empty()) return 0;
  std::lock_guard<std::mutex> guard(lock);
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(names[i], Name)) return static_cast<UINT>(WM_REGISTERED_FIRST + i);
  // Full only when each number is used: with exactly WM_REGISTERED_LAST - WM_REGISTERED_FIRST
  // names there is room for one more, which gets WM_REGISTERED_LAST.
  if (names.size() > WM_REGISTERED_LAST - WM_REGISTERED_FIRST) return 0;
  names.emplace_back(Name);
  return static_cast<UINT>(WM_REGISTERED_FIRST + names.size() - 1);
}

BOOL TranslateMessage(const MSG& Msg) {
  if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN) return 0;
  // The character is not in the message; TakeInput kept it when the key was taken. Window, key and
  // time must agree, so a key message from elsewhere yields none, and clearing it below stops a
  // second call from producing it twice.
  if (Msg.hwnd != GLastKeyMsg.hwnd || Msg.wParam != GLastKeyMsg.wParam || Msg.time != GLastKeyMsg.time ||
      GLastKeyChar == 0)
    return 0;
  const Char ch = GLastKeyChar;
  GLastKeyChar = 0;
  // Posted rather than queued as input, so it is handled before keys still waiting: PeekCore looks
  // at posted messages first.
  PostInternal(Msg.hwnd, Msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, Msg.lParam);
  return 1;
}

LRESULT DispatchMessage(const MSG& Msg) {
  // A timer with a callback carries its address in lParam. It is called directly, and the window
  // procedure does not see the message.
  if (Msg.message == WM_TIMER && Msg.lParam) {
    reinterpret_cast<TIMERPROC>(Msg.lParam)(Msg.hwnd, WM_TIMER, Msg.wParam, Msg.time);
    return 0;
  }
  TWindow* w = Find(Msg.hwnd);
  if (!w) return 0;
  if (Msg.message == WM_PAINT) {
    HWND handle = w->Handle;
    LRESULT r = CallProc(w, WM_PAINT, Msg.wParam, Msg.lParam);
    // A window that paints nothing must not be asked forever.
    if ((w = Find(handle))) w->InternalPaint = w->NcPaint = false;
    return r;
  }
  return CallProc(w, Msg.message, Msg.wParam, Msg.lParam);
}

// ---- hooks -------------------------------------------------------------------------------

HHOOK SetWindowsHookEx(int IdHook, HOOKPROC Proc, HINSTANCE, DWORD ThreadId) {
  if (!Proc || !IsUiThread()) return nullptr;
  if (IdHook != WH_GETMESSAGE && IdHook != WH_KEYBOARD && IdHook != WH_MOUSE) return nullptr;
  if (ThreadId != 0 && ThreadId != WM().UiThreadId) return nullptr;
  THook hook;
  hook.Handle = reinterpret_cast<HHOOK>(WM().NextHook++);
  hook.Kind = IdHook;
  hook.Proc = Proc;
  WM().Hooks.insert(WM().Hooks.begin(), hook);  // the newest hook is asked first
  return hook.Handle;
}

BOOL UnhookWindowsHookEx(HHOOK Hook) {
  auto& hooks = WM().Hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const THook& h) { return h.Handle == Hook; });
  if (it == hooks.end()) return 0;
  hooks.erase(it);
  return 1;
}

LRESULT CallNextHookEx(HHOOK Hook, int Code, WPARAM WParam, LPARAM LParam) {
  // Goes on from Hook's own place in the list towards the older ones and runs the next of the same
  // kind. The answer is 0 at the end of the chain, and also when Hook has been removed already.
  auto& hooks = WM().Hooks;
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](const THook& h) { return h.Handle == Hook; });
  if (it == hooks.end()) return 0;
  const int kind = it->Kind;
  for (++it; it != hooks.end(); ++it)
    if (it->Kind == kind) return it->Proc(Code, WParam, LParam);
  return 0;
}

// ---- geometry ----------------------------------------------------------------------------

BOOL GetWindowRect(HWND Window, TRect& Rect) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  Rect = TRect(WindowOrigin(w), w->Rect.Width(), w->Rect.Height());
  return 1;
}

BOOL GetClientRect(HWND Window, TRect& Rect) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  Rect = ClientBounds(w);
  return 1;
}

BOOL ClientToScreen(HWND Window, TPoint& Point) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  Point += ClientOrigin(w);
  return 1;
}

BOOL ScreenToClient(HWND Window, TPoint& Point) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  Point -= ClientOrigin(w);
  return 1;
}

int MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count) {
  // A null window stands for the screen. From a client area at 100,50 to one at 30,20, each point
  // moves by 70,30. The result packs that offset, so 0 means either a bad handle or no offset.
  TPoint delta;
  if (From) {
    TWindow* w = Find(From);
    if (!w) return 0;
    delta += ClientOrigin(w);
  }
  if (To) {
    TWindow* w = Find(To);
    if (!w) return 0;
    delta -= ClientOrigin(w);
  }
  for (UINT i = 0; i < Count; ++i) Points[i] += delta;
  return static_cast<int>(MAKELPARAM(delta.X, delta.Y));
}

int MapWindowPoints(HWND From, HWND To, TRect& Rect) {
  TPoint p[2] = {Rect.TopLeft(), Rect.BottomRight()};
  int r = MapWindowPoints(From, To, p, 2);
  Rect = TRect(p[0], p[1]);
  return r;
}

BOOL SetWindowPos(HWND Window, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
  if (!IsUiThread()) return 0;
  TWindow* w = Find(Window);
  if (!w) return 0;
  // A window cannot be put behind itself, and a message-only window is in no z-order list.
  if (InsertAfter == Window) Flags |= SWP_NOZORDER;
  if (w->MessageOnly) Flags |= SWP_NOZORDER;
  WINDOWPOS wp;
  wp.hwnd = Window;
  wp.hwndInsertAfter = InsertAfter;
  // Parts the caller leaves out are filled with the present values, so the procedure sees the
  // complete outcome in WM_WINDOWPOSCHANGING and can change it there.
  wp.x = (Flags & SWP_NOMOVE) ? w->Rect.Left : X;
  wp.y = (Flags & SWP_NOMOVE) ? w->Rect.Top : Y;
  wp.cx = (Flags & SWP_NOSIZE) ? w->Rect.Width() : std::max(0, Cx);
  wp.cy = (Flags & SWP_NOSIZE) ? w->Rect.Height() : std::max(0, Cy);
  wp.flags = Flags;
  // Showing a window that is visible, or hiding one that is not, is no change. Without the flag
  // the steps below do not treat it as one.
  if ((Flags & SWP_SHOWWINDOW) && w->IsVisible()) wp.flags &= ~SWP_SHOWWINDOW;
  if ((Flags & SWP_HIDEWINDOW) && !w->IsVisible()) wp.flags &= ~SWP_HIDEWINDOW;
  if (!(Flags & SWP_NOSENDCHANGING)) {
    CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(w = Find(Window))) return 0;
  }
  const TRect oldRect = w->Rect;
  const TRect oldClient = w->Client;
  // Taken from wp, not from the arguments, as the procedure may have changed it.
  const TRect newRect = Bounds(wp.x, wp.y, std::max(0, wp.cx), std::max(0, wp.cy));
  const bool moved = newRect.TopLeft() != oldRect.TopLeft();
  const bool sized = newRect.Size() != oldRect.Size();
  // The flags are brought in line with what really happens, because DefWindowProc derives WM_MOVE
  // and WM_SIZE from them. A move to the same place then sends no WM_MOVE.
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  // Noted before the style and the rectangle change; compared with nowShowing it tells whether the
  // window has just appeared or gone.
  const bool wasShowing = IsShowing(w);
  if (moved || sized || (wp.flags & SWP_FRAMECHANGED)) {
    // SWP_FRAMECHANGED gets here with an unchanged rectangle too, so that a new style can change
    // the client area. The procedure runs while the old rectangle is still stored.
    CalcClient(w, newRect, oldRect, oldClient);
    if (!(w = Find(Window))) return 0;
  }
  w->Rect = newRect;
  if (wp.flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
  if (wp.flags & SWP_HIDEWINDOW) w->Style &= ~WS_VISIBLE;
  if (!(wp.flags & SWP_NOZORDER) && !w->MessageOnly) {
    HWND after = wp.hwndInsertAfter;
    if (!w->IsChild()) {
      // The bit is set before LinkWindow, which chooses the band by it.
      if (after == HWND_TOPMOST) w->ExStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->ExStyle &= ~WS_EX_TOPMOST;
      // Owned windows stay above their owner: one put behind its owner goes just before it.
    }
    LinkWindow(w, after);
  }
  // Kept to notice a change of monitor below; WM_DPICHANGED waits until the new position has been
  // reported.
  const UINT oldDpi = w->Dpi;
  if (!w->IsChild() && !w->MessageOnly) {
    UpdateDpi(w);
    UpdateSurface(w);
    if (w->Native) {
      if (moved || sized) w->Native->SetBounds(w->Rect);
      if (wp.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) w->Native->SetVisible(w->IsVisible());
    }
  }
  // Pixels: what the window covered and what it covers now.
  const bool nowShowing = IsShowing(w);
  if (!(wp.flags & SWP_NOREDRAW)) {
    // A child shares its top-level window's pixels, so leaving a place or changing the z-order
    // damages the parent and siblings there. A top-level window has its own surface and damages no
    // other.
    if (w->IsChild()) {
      if (wasShowing && (moved || sized || !nowShowing || !(wp.flags & SWP_NOZORDER))) InvalidateParentArea(w, oldRect);
    }
    // A top-level window that only moves keeps its pixels and is not repainted. A moved child is,
    // because it now lies at another place of the shared surface.
    if (nowShowing && (!wasShowing || sized || (moved && w->IsChild()) || (wp.flags & SWP_FRAMECHANGED)))
      InvalidateAll(w);
    if (w->IsChild() && nowShowing && !(wp.flags & SWP_NOZORDER)) InvalidateAll(w);
  }
  if (nowShowing && !(wp.flags & SWP_NOREDRAW) && HasNonClient(w) &&
      (!wasShowing || sized || (wp.flags & SWP_FRAMECHANGED) || (moved && w->IsChild())))
    w->NcPaint = true;
  // A window hidden before and after has no use for collected damage: it is invalidated whole when
  // it is shown.
  if (!wasShowing && !nowShowing && !w->IsVisible()) {
    w->Update.Clear();
    w->UpdateErase = false;
  }
  // Activation.
  if (!w->IsChild() && !w->MessageOnly) {
    if ((wp.flags & SWP_HIDEWINDOW) && WM().Active == Window) {
      // The owner, else the next visible top-level window, takes the activation.
      HWND next = nullptr;
      if (w->Owner && w->Owner->IsVisible() && w->Owner->IsEnabled()) next = w->Owner->Handle;
      for (TWindow* top : WM().TopLevels)
        if (!next && top != w && top->IsVisible() && top->IsEnabled() && !(top->ExStyle & WS_EX_NOACTIVATE))
          next = top->Handle;
      ActivateWindow(next, WA_ACTIVE);
    } else if (!(wp.flags & SWP_NOACTIVATE) && w->IsVisible() && !(w->ExStyle & WS_EX_NOACTIVATE) &&
               (!(wp.flags & SWP_NOZORDER) || (wp.flags & SWP_SHOWWINDOW)) &&
               !(w->IsEnabled() && ModalInFrontOf(w))) {
      // Reached for a visible window that was shown or given a new z-order, unless the caller or
      // its style forbids activation, or it is enabled and a modal window has to stay in front of
      // it.
      ActivateWindow(Window, WA_ACTIVE);
    }
  }
  if (!(w = Find(Window))) return 1;
  // Filled in again from the window, since the activation ran handlers that may have moved it. The
  // message reports the rectangle as it is now.
  wp.x = w->Rect.Left;
  wp.y = w->Rect.Top;
  wp.cx = w->Rect.Width();
  wp.cy = w->Rect.Height();
  CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  // Moved onto a monitor of another DPI: suggest the rectangle scaled about its top-left.
  if ((w = Find(Window)) && w->Dpi != oldDpi && oldDpi != 0) {
    TRect suggested = w->Rect;
    // Multiplied in 64 bits before dividing, so large sizes do not overflow: a width of 800 going
    // from 96 to 144 DPI gives 1200. It is a proposal only; the window keeps its size unless the
    // handler applies it.
    suggested.SetWidth(static_cast<int>(static_cast<Int64>(w->Rect.Width()) * w->Dpi / oldDpi));
    suggested.SetHeight(static_cast<int>(static_cast<Int64>(w->Rect.Height()) * w->Dpi / oldDpi));
    CallProc(w, WM_DPICHANGED, MAKELPARAM(static_cast<int>(w->Dpi), static_cast<int>(w->Dpi)),
             reinterpret_cast<LPARAM>(&suggested));
  }
  return 1;
}

BOOL MoveWindow(HWND Window, int X, int Y, int Width, int Height, BOOL Repaint) {
  return SetWindowPos(Window, nullptr, X, Y, Width, Height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND Window) { return SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ShowWindow(HWND Window, int Cmd) {
  if (!IsUiThread()) return 0;
  TWindow* w = Find(Window);
  if (!w) return 0;
  // The return value is this earlier state, not whether the call worked.
  const BOOL wasVisible = w->IsVisible() ? 1 : 0;
  if (Cmd == SW_HIDE) {
    if (!wasVisible) return 0;
    CallProc(w, WM_SHOWWINDOW, 0, 0);
    SetWindowPos(Window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return wasVisible;
  }
  const bool activate = !(Cmd == SW_SHOWNOACTIVATE || Cmd == SW_SHOWNA || Cmd == SW_SHOWMINNOACTIVE ||
                          Cmd == SW_MINIMIZE) &&
                        !(w->ExStyle & WS_EX_NOACTIVATE);
  UINT flags = SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE);
  // Child windows keep their place among their siblings.
  if (w->IsChild()) flags |= SWP_NOZORDER | SWP_NOACTIVATE;
  TRect target = w->Rect;
  const bool minimize = Cmd == SW_SHOWMINIMIZED || Cmd == SW_MINIMIZE || Cmd == SW_SHOWMINNOACTIVE;
  const bool maximize = Cmd == SW_SHOWMAXIMIZED;
  const bool restore = Cmd == SW_RESTORE || Cmd == SW_SHOWNORMAL || Cmd == SW_SHOWDEFAULT;
  WPARAM sizeKind = SIZE_RESTORED;
  bool stateChange = false;
  if (minimize && !(w->Style & WS_MINIMIZE)) {
    // RestoreRect is to hold the normal rectangle. It is saved only when the window leaves the
    // normal state; from maximized it would be overwritten with the maximized one. The window's
    // own rectangle stays as it is while minimized.
    w->RestoreMaximized = (w->Style & WS_MAXIMIZE) != 0;
    if (!(w->Style & WS_MAXIMIZE)) w->RestoreRect = w->Rect;
    w->Style = (w->Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    sizeKind = SIZE_MINIMIZED;
    stateChange = true;
  } else if (maximize && !(w->Style & WS_MAXIMIZE)) {
    if (!(w->Style & WS_MINIMIZE)) w->RestoreRect = w->Rect;
    w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    target = ParentClientBounds(w);
    sizeKind = SIZE_MAXIMIZED;
    stateChange = true;
  } else if (restore && (w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) {
    w->Style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    target = w->RestoreRect;
    stateChange = true;
  }
  if (!wasVisible) {
    CallProc(w, WM_SHOWWINDOW, 1, 0);
    if (!(w = Find(Window))) return wasVisible;
  }
  if (stateChange) {
    // Compared now, because SetWindowPos changes the rectangle that target is measured against.
    const bool sameSize = target.Width() == w->Rect.Width() && target.Height() == w->Rect.Height();
    SetWindowPos(Window, HWND_TOP, target.Left, target.Top, target.Width(), target.Height(),
                 flags | SWP_FRAMECHANGED);
    if ((w = Find(Window)) && sizeKind == SIZE_MINIMIZED) {
      // Minimizing leaves the rectangle alone, so SetWindowPos reports no size change and WM_SIZE
      // is sent from here. The native window is then hidden, while WS_VISIBLE stays set.
      CallProc(w, WM_SIZE, SIZE_MINIMIZED, 0);
      if ((w = Find(Window)) && w->Native) w->Native->SetVisible(false);
    } else if (w && restore && sameSize) {
      // A restore is a size change to the window's owner even when the rectangle stays.
      CallProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->Client.Width(), w->Client.Height()));
    }
  } else {
    SetWindowPos(Window, HWND_TOP, 0, 0, 0, 0, flags | SWP_NOMOVE | SWP_NOSIZE);
  }
  return wasVisible;
}

BOOL IsWindowVisible(HWND Window) {
  TWindow* w = Find(Window);
  return w && IsShowing(w) ? 1 : 0;
}

BOOL IsIconic(HWND Window) {
  TWindow* w = Find(Window);
  return w && (w->Style & WS_MINIMIZE) ? 1 : 0;
}

BOOL IsZoomed(HWND Window) {
  TWindow* w = Find(Window);
  return w && (w->Style & WS_MAXIMIZE) ? 1 : 0;
}

BOOL GetWindowPlacement(HWND Window, WINDOWPLACEMENT& Placement) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  Placement = WINDOWPLACEMENT();
  const bool special = (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) != 0;
  Placement.rcNormalPosition = special ? w->RestoreRect : w->Rect;
  if ((w->Style & WS_MINIMIZE) && w->RestoreMaximized) Placement.flags |= WPF_RESTORETOMAXIMIZED;
  Placement.showCmd = !w->IsVisible()                ? SW_HIDE
                      : (w->Style & WS_MINIMIZE)     ? SW_SHOWMINIMIZED
                      : (w->Style & WS_MAXIMIZE)     ? SW_SHOWMAXIMIZED
                                                     : SW_SHOWNORMAL;
  return 1;
}

BOOL SetWindowPlacement(HWND Window, const WINDOWPLACEMENT& Placement) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  const TRect& r = Placement.rcNormalPosition;
  // While minimized or maximized the window only remembers the rectangle and takes it when
  // restored; otherwise it moves at once.
  if (w->Style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    w->RestoreRect = r;
  } else {
    SetWindowPos(Window, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (Placement.showCmd != SW_HIDE || IsWindowVisible(Window)) ShowWindow(Window, static_cast<int>(Placement.showCmd));
  return 1;
}

int SetWindowRgn(HWND Window, HRGN Region, BOOL Redraw) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  // The window owns Region from this call on: it deletes the previous one here and the last one in
  // FreeWindow, so the caller must not delete it. Setting the same handle again keeps it.
  if (w->Region && w->Region != Region) DeleteObject(w->Region);
  w->Region = Region;
  if (w->IsChild() && IsShowing(w)) InvalidateParentArea(w, w->Rect);
  if (Redraw && IsShowing(w)) InvalidateAll(w);
  return 1;
}

int GetWindowRgn(HWND Window, HRGN Region) {
  TWindow* w = Find(Window);
  if (!w || !w->Region || !Region) return ERROR;
  return CombineRgn(Region, w->Region, nullptr, RGN_COPY);
}

UINT GetDpiForWindow(HWND Window) {
  TWindow* w = Find(Window);
  return w ? TopLevelOf(w)->Dpi : 0;
}

// ---- invalidation ------------------------------------------------------------------------

BOOL InvalidateRect(HWND Window, const TRect* Rect, BOOL Erase) {
  TWindow* w = Find(Window);
  if (!w) {
    // Null means all top-level windows; another handle that names no window is an error.
    if (Window) return 0;
    for (TWindow* top : WM().TopLevels) InvalidateAll(top);
    return 1;
  }
  // No damage is collected for a window that is not showing. SetWindowPos invalidates it whole
  // when it appears.
  if (!IsShowing(w)) return 1;
  InvalidateTree(w, Rect ? *Rect : ClientBounds(w), Erase != 0, false);
  return 1;
}

BOOL InvalidateRgn(HWND Window, HRGN Region, BOOL Erase) {
  // The update area is kept as a rectangle: the region's bounding box.
  if (!Region) return InvalidateRect(Window, nullptr, Erase);
  TRect box;
  if (GetRgnBox(Region, &box) == ERROR) return 0;
  return InvalidateRect(Window, &box, Erase);
}

BOOL ValidateRect(HWND Window, const TRect* Rect) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  // Only a rectangle that covers the whole update area validates it. A smaller one leaves the area
  // as it is, so too much may be painted but not too little.
  if (!Rect || Rect->Contains(w->Update.Bounds())) {
    w->Update.Clear();
    w->UpdateErase = false;
    w->InternalPaint = false;
  }
  return 1;
}

BOOL GetUpdateRect(HWND Window, TRect* Rect, BOOL) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  if (Rect) *Rect = w->Update.Bounds();
  return w->Update.IsEmpty() ? 0 : 1;
}

namespace {
void UpdateTree(HWND Window) {
  // Calls the procedures directly instead of waiting for WM_PAINT from the queue, a parent before
  // its children. The two flags are cleared afterwards as in DispatchMessage, for handlers that do
  // not go through BeginPaint.
  TWindow* w = Find(Window);
  if (!w || !IsShowing(w)) return;
  if (NeedsPaint(w)) {
    CallProc(w, WM_PAINT, 0, 0);
    if ((w = Find(Window))) w->InternalPaint = w->NcPaint = false;
  }
  if (!(w = Find(Window))) return;
  std::vector<HWND> children;
  for (TWindow* child : w->Children) children.push_back(child->Handle);
  for (HWND child : children) UpdateTree(child);
}
}  // namespace

BOOL UpdateWindow(HWND Window) {
  if (!Find(Window)) return 0;
  UpdateTree(Window);
  return 1;
}

BOOL RedrawWindow(HWND Window, const TRect* Update, HRGN, UINT Flags) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  // The flags work in this order: add damage, take it away, then paint at once. One call can
  // therefore invalidate and repaint.
  const TRect r = Update ? *Update : ClientBounds(w);
  if (Flags & RDW_INVALIDATE) {
    if (Flags & RDW_NOCHILDREN)
      UnionUpdate(w, r, (Flags & RDW_ERASE) != 0);
    else
      InvalidateTree(w, r, (Flags & RDW_ERASE) != 0, (Flags & RDW_ALLCHILDREN) != 0);
    if (Flags & RDW_FRAME) w->NcPaint = true;
  }
  if (Flags & RDW_INTERNALPAINT) w->InternalPaint = true;
  if (Flags & RDW_VALIDATE) ValidateRect(Window, Update);
  if (Flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateWindow(Window);
  return 1;
}

int ScrollWindowEx(HWND Window, int Dx, int Dy, const TRect* Scroll, const TRect* Clip, HRGN, TRect* Update,
                   UINT Flags) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  // Scroll and Clip both narrow the area. Pixels from outside it do not move in, and pixels pushed
  // out of it are lost.
  TRect area = Scroll ? *Scroll : ClientBounds(w);
  if (Clip) IntersectRect(area, area, *Clip);
  IntersectRect(area, area, ClientBounds(w));
  // Pixels: the area moves within the top-level surface; what it uncovers needs painting.
  TWindow* top = TopLevelOf(w);
  if (top->Surface && !area.IsEmpty() && (Dx || Dy)) {
    TSurface& s = *top->Surface;
    const TPoint origin = ClientOrigin(w) - WindowOrigin(top);
    TRect src = area;
    src.Offset(origin);
    TRect dst = src;
    dst.Offset(Dx, Dy);
    // The source is cut to the surface, shifted, and cut to the area again, which keeps reads and
    // writes within the pixels. An area of rows 0 to 99 with Dy = 10 copies rows 0 to 89 onto 10
    // to 99.
    TRect srcClipped = src;
    IntersectRect(srcClipped, srcClipped, TRect(0, 0, s.GetWidth(), s.GetHeight()));
    TRect dstClipped;
    TRect movedSrc = srcClipped;
    movedSrc.Offset(Dx, Dy);
    TRect areaInSurface = area;
    areaInSurface.Offset(origin);
    if (IntersectRect(dstClipped, movedSrc, areaInSurface)) {
      TSurfaceAccess access(s);
      const int width = dstClipped.Width();
      auto copyRow = [&](int y) {
        // memmove rather than memcpy, since with Dy = 0 the source and target are parts of the
        // same row. Four bytes make a pixel.
        std::memmove(s.GetScanLine(y) + dstClipped.Left, s.GetScanLine(y - Dy) + dstClipped.Left - Dx,
                     static_cast<size_t>(width) * 4);
      };
      // Moving down starts with the bottom row and moving up with the top one, so that a row is
      // read before another is written over it.
      if (Dy > 0)
        for (int y = dstClipped.Bottom - 1; y >= dstClipped.Top; --y) copyRow(y);
      else
        for (int y = dstClipped.Top; y < dstClipped.Bottom; ++y) copyRow(y);
    }
  }
  // The uncovered strip(s), as one bounding rectangle.
  TRect uncovered;
  // One direction leaves one strip: Dx = 10 on an area from 0 to 100 uncovers 0 to 10. Both
  // directions leave an L shape, for which the whole area is taken. A shift larger than the area
  // is cut back by the intersection below.
  if (Dx > 0) uncovered = TRect(area.Left, area.Top, area.Left + Dx, area.Bottom);
  if (Dx < 0) uncovered = TRect(area.Right + Dx, area.Top, area.Right, area.Bottom);
  if (Dy > 0) uncovered = uncovered.IsEmpty() ? TRect(area.Left, area.Top, area.Right, area.Top + Dy) : area;
  if (Dy < 0) uncovered = uncovered.IsEmpty() ? TRect(area.Left, area.Bottom + Dy, area.Right, area.Bottom) : area;
  IntersectRect(uncovered, uncovered, area);
  if (Update) *Update = uncovered;
  if ((Flags & SW_SCROLLCHILDREN) && !Scroll) {
    // Shifted directly and without SetWindowPos, as their pixels have moved with the area: they
    // get no WM_MOVE and no full repaint.
    for (TWindow* child : w->Children) child->Rect.Offset(Dx, Dy);
  }
  if ((Flags & SW_INVALIDATE) && !uncovered.IsEmpty()) InvalidateTree(w, uncovered, (Flags & SW_ERASE) != 0, false);
  PresentWindow(w, TRect(0, 0, top->Rect.Width(), top->Rect.Height()));
  return uncovered.IsEmpty() ? 1 : 2;
}


// ---- layered windows ---------------------------------------------------------------------

BOOL SetLayeredWindowAttributes(HWND Window, COLORREF Key, Byte Alpha, DWORD Flags) {
  TWindow* w = Find(Window);
  if (!w || !(w->ExStyle & WS_EX_LAYERED) || w->IsChild()) return 0;
  // Back to ordinary drawing with one alpha for the whole window. This is cleared before
  // UpdateSurface, which would otherwise not bring the surface to the window's size.
  w->UpdateLayered = false;
  w->LayeredKey = Key;
  w->LayeredFlags = Flags;
  w->LayeredAlpha = (Flags & LWA_ALPHA) ? Alpha : 255;
  UpdateSurface(w);
  if (IsShowing(w)) InvalidateAll(w);
  PresentWindow(w, TRect(0, 0, w->Rect.Width(), w->Rect.Height()));
  return 1;
}

BOOL GetLayeredWindowAttributes(HWND Window, COLORREF* Key, Byte* Alpha, DWORD* Flags) {
  TWindow* w = Find(Window);
  // Fails as well while the pixels come from UpdateLayeredWindow: the attributes then belong to
  // that call.
  if (!w || !(w->ExStyle & WS_EX_LAYERED) || w->UpdateLayered) return 0;
  if (Key) *Key = w->LayeredKey;
  if (Alpha) *Alpha = w->LayeredAlpha;
  if (Flags) *Flags = w->LayeredFlags;
  return 1;
}

BOOL UpdateLayeredWindow(HWND Window, const TPoint* Position, const TSize* Size, const TSurface* Source,
                         const TPoint* SourcePoint, COLORREF Key, const BLENDFUNCTION* Blend, DWORD Flags) {
  TWindow* w = Find(Window);
  if (!w || !(w->ExStyle & WS_EX_LAYERED) || w->IsChild()) return 0;
  const TSize size = Size ? *Size : w->Rect.Size();
  const TPoint srcPt = SourcePoint ? *SourcePoint : TPoint();
  if (Source) {
    // The source must cover the window's size from the source point.
    if (srcPt.X < 0 || srcPt.Y < 0 || srcPt.X + size.cx > Source->GetWidth() || srcPt.Y + size.cy > Source->GetHeight())
      return 0;
  }
  if (Position || Size) {
    const TPoint pos = Position ? *Position : w->Rect.TopLeft();
    // Without redraw, because the new pixels come from Source below and not from WM_PAINT.
    SetWindowPos(Window, nullptr, pos.X, pos.Y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (!(w = Find(Window))) return 0;
  }
  // While this is set, MakeWindowDC gives out a scratch surface for the window, so ordinary
  // drawing does not disturb the pixels put in here.
  w->UpdateLayered = true;
  w->LayeredKey = Key;
  w->LayeredFlags = Flags;
  w->LayeredAlpha = Blend ? Blend->SourceConstantAlpha : 255;
  const bool sameSize = w->Surface && w->Surface->GetWidth() == size.cx && w->Surface->GetHeight() == size.cy;
  // Source may be the window's own surface, as GetWindowSurface returns it. At the right size its
  // pixels are in place already and only have to be presented.
  if (Source && !(sameSize && Source == w->Surface.get())) {
    // The window keeps its surface while the size stays: every pixel is replaced below.
    std::unique_ptr<TSurface> fresh;
    if (!sameSize) fresh = std::make_unique<TSurface>(size.cx, size.cy);
    TSurface& dst = fresh ? *fresh : *w->Surface;
    TSurface& src = const_cast<TSurface&>(*Source);
    // Without ULW_ALPHA the source's alpha byte is not meant, so it is forced to full: 0x00102030
    // becomes 0xFF102030.
    const bool opaque = (Flags & ULW_OPAQUE) || !(Flags & ULW_ALPHA);
    // Fills the source still owes are written into the window alone: the source keeps owing them
    // until its own pixels are reached, so presenting writes each pixel once. The rest is copied.
    const TRect area(srcPt, size.cx, size.cy);
    const std::vector<TSurface::TDeferredFill> fills = src.ShareDeferredFills(area);
    const uint32_t* bits = src.GetOwingBits();
    const size_t srcStride = size_t(src.GetWidth());
    dst.BeginFill();
    dst.DiscardDeferred(TRect(0, 0, size.cx, size.cy));
    TSurfaceAccess dstAccess(dst);
    pixman_region32_t copied;
    // Starts as the whole source rectangle and loses the box of each deferred fill; what remains
    // is copied pixel by pixel. Its coordinates are the source's, so writing subtracts srcPt:
    // source pixel 5,7 with a source point of 2,3 lands on 3,4.
    pixman_region32_init_rect(&copied, area.Left, area.Top, unsigned(size.cx), unsigned(size.cy));
    for (const TSurface::TDeferredFill& f : fills) {
      const TRect& b = f.Box;
      FillPixelRows(dst.GetScanLine(b.Top - srcPt.Y) + (b.Left - srcPt.X), size_t(dst.GetWidth()), b.Width(),
                    b.Height(), opaque ? f.Pixel | 0xFF000000u : f.Pixel, true);
      pixman_region32_t box;
      pixman_region32_init_rect(&box, b.Left, b.Top, unsigned(b.Width()), unsigned(b.Height()));
      pixman_region32_subtract(&copied, &copied, &box);
      pixman_region32_fini(&box);
    }
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&copied, &count);
    for (int i = 0; i < count; ++i) {
      const int x1 = boxes[i].x1, x2 = boxes[i].x2;
      for (int y = boxes[i].y1; y < boxes[i].y2; ++y) {
        const uint32_t* from = bits + size_t(y) * srcStride + x1;
        uint32_t* to = dst.GetScanLine(y - srcPt.Y) + (x1 - srcPt.X);
        if (opaque)
          for (int x = 0; x < x2 - x1; ++x) to[x] = from[x] | 0xFF000000u;
        else
          std::memcpy(to, from, size_t(x2 - x1) * 4);
      }
    }
    pixman_region32_fini(&copied);
    if (fresh) w->Surface = std::move(fresh);
  } else if (!sameSize) {
    w->Surface = std::make_unique<TSurface>(size.cx, size.cy);
  }
  // The pixels are complete, so damage collected earlier needs no paint any more.
  w->Update.Clear();
  PresentWindow(w, TRect(0, 0, size.cx, size.cy));
  return 1;
}

// The caller gets the window's own surface, not a copy. The pointer ends when the surface is
// replaced, by a size change for instance, or when the window is destroyed.
const TSurface* GetWindowSurface(HWND Window) {
  TWindow* w = Find(Window);
  if (!w || w->IsChild() || w->MessageOnly) return nullptr;
  return w->Surface.get();
}

// ---- default processing ------------------------------------------------------------------

namespace {
LRESULT DefSetCursor(TWindow* W, WPARAM WParam, LPARAM LParam) {
  const LRESULT hit = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(LParam)));
  // The question climbs to the outermost window first, because each parent's default handling
  // passes it on in the same way. A non-zero answer means the cursor has been set and ends the
  // search.
  if (W->IsChild()) {
    // The parent may set the cursor for its children.
    if (SendMessage(W->Parent->Handle, WM_SETCURSOR, WParam, LParam)) return 1;
    if (!(W = Find(W->Handle))) return 1;
  }
  switch (hit) {
    case HTCLIENT:
      if (W->Class && W->Class->Class.hCursor) {
        SetCursor(W->Class->Class.hCursor);
        return 1;
      }
      return 0;
    case HTLEFT:
    case HTRIGHT:
      SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
      return 1;
    case HTTOP:
    case HTBOTTOM:
      SetCursor(LoadCursor(nullptr, IDC_SIZENS));
      return 1;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
      return 1;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
      SetCursor(LoadCursor(nullptr, IDC_SIZENESW));
      return 1;
    case HTERROR:
    case HTTRANSPARENT:
      return 0;
    default:
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return 0;
  }
}

// Frames of child controls: a border is 1 pixel, a client edge 2, a static edge 1.
int FrameWidth(const TWindow* W) {
  // The frame's width on each side: WS_BORDER with WS_EX_CLIENTEDGE gives 3. WM_NCCALCSIZE insets
  // the client area by this and PaintDefaultFrame draws as many lines, so the two have to be
  // changed together. Top-level windows get 0.
  if (!W->IsChild()) return 0;
  int width = 0;
  if (W->Style & WS_BORDER) width += 1;
  if (W->ExStyle & WS_EX_CLIENTEDGE) width += 2;
  if (W->ExStyle & WS_EX_STATICEDGE) width += 1;
  return width;
}

// The frame of a child control: a dark line for WS_BORDER, a sunken two-pixel edge for a client
// edge, a one-pixel grey edge for a static edge, outside in.
void PaintDefaultFrame(TWindow* W) {
  HDC dc = GetWindowDC(W->Handle);
  if (!dc) return;
  TRect r(0, 0, W->Rect.Width(), W->Rect.Height());
  // Draws one line and moves r inwards by a pixel, so the next call draws inside the last.
  auto frame = [&](COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
    r.Inflate(-1, -1);
  };
  if (W->Style & WS_BORDER) frame(RGB(100, 100, 100));
  if (W->ExStyle & WS_EX_CLIENTEDGE) {
    frame(RGB(160, 160, 160));
    frame(RGB(105, 105, 105));
  }
  if (W->ExStyle & WS_EX_STATICEDGE) frame(RGB(160, 160, 160));
  ReleaseDC(W->Handle, dc);
}

// The move and size loop a press on the caption or a sizing border starts: the window follows
// the mouse until the button goes up (Escape puts it back). Messages other than mouse and key
// input are dispatched meanwhile.
void MoveSizeLoop(HWND Window, LRESULT Hit, TPoint Start) {
  TWindow* w = Find(Window);
  if (!w || (w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
  // Each step is worked out from this rectangle and the whole distance from Start, not from the
  // step before, so a handler's corrections do not add up.
  const TRect startRect = w->Rect;
  SendMessage(Window, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(Window);
  for (;;) {
    MSG msg;
    const BOOL got = GetMessage(msg, nullptr, 0, 0);
    if (got <= 0) {
      // WM_QUIT has been taken from the queue by this inner loop, so it is posted again for the
      // outer one, with its exit code.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    // Losing the capture or the window ends the loop. The message in hand has left the queue
    // already, so it is still dispatched.
    if (GetCapture() != Window || !IsWindow(Window)) {
      TranslateMessage(msg);
      DispatchMessage(msg);
      break;
    }
    const bool mouse = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
    const bool key = msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST;
    if (!mouse && !key) {
      TranslateMessage(msg);
      DispatchMessage(msg);
      continue;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      SetWindowPos(Window, nullptr, startRect.Left, startRect.Top, startRect.Width(), startRect.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    if (msg.message == WM_LBUTTONUP) break;
    if (msg.message != WM_MOUSEMOVE) continue;
    const int dx = msg.pt.X - Start.X;
    const int dy = msg.pt.Y - Start.Y;
    TRect r = startRect;
    if (Hit == HTCAPTION) {
      r.Offset(dx, dy);
    } else {
      // An edge stops at the opposite one, so the window can shrink to nothing but not turn over:
      // Left 100 and Right 300 with dx = 250 gives a Left of 300, not 350.
      if (Hit == HTLEFT || Hit == HTTOPLEFT || Hit == HTBOTTOMLEFT) r.Left = std::min(r.Left + dx, r.Right);
      if (Hit == HTRIGHT || Hit == HTTOPRIGHT || Hit == HTBOTTOMRIGHT) r.Right = std::max(r.Right + dx, r.Left);
      if (Hit == HTTOP || Hit == HTTOPLEFT || Hit == HTTOPRIGHT) r.Top = std::min(r.Top + dy, r.Bottom);
      if (Hit == HTBOTTOM || Hit == HTBOTTOMLEFT || Hit == HTBOTTOMRIGHT) r.Bottom = std::max(r.Bottom + dy, r.Top);
    }
    // The procedure gets r by address and may adjust it, to snap or limit the size, before it is
    // applied.
    SendMessage(Window, Hit == HTCAPTION ? WM_MOVING : WM_SIZING, static_cast<WPARAM>(Hit), reinterpret_cast<LPARAM>(&r));
    SetWindowPos(Window, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (GetCapture() == Window) ReleaseCapture();
  if (IsWindow(Window)) SendMessage(Window, WM_EXITSIZEMOVE, 0, 0);
}
}  // namespace

LRESULT DefWindowProc(HWND Window, UINT Msg, WPARAM WParam, LPARAM LParam) {
  TWindow* w = Find(Window);
  if (!w) return 0;
  switch (Msg) {
    case WM_NCCREATE: {
      if (auto* cs = reinterpret_cast<CREATESTRUCT*>(LParam)) w->Text = cs->lpszName;
      return 1;
    }
    case WM_NCCALCSIZE: {
      if (!LParam) return 0;
      TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(LParam)->rgrc[0];
      const int frame = FrameWidth(w);
      r.Inflate(-frame, -frame);
      if (r.Right < r.Left) r.Right = r.Left;
      if (r.Bottom < r.Top) r.Bottom = r.Top;
      return 0;
    }
    case WM_NCHITTEST: {
      // The halves are read as signed 16-bit numbers, so points left of or above the screen's
      // origin come out negative as they should.
      const TPoint p(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam));
      const TRect window(WindowOrigin(w), w->Rect.Width(), w->Rect.Height());
      if (!window.Contains(p)) return HTNOWHERE;
      const TRect client(ClientOrigin(w), w->Client.Width(), w->Client.Height());
      return client.Contains(p) ? HTCLIENT : HTBORDER;
    }
    case WM_SETCURSOR:
      return DefSetCursor(w, WParam, LParam);
    case WM_SETICON: {
      HICON& slot = WParam == ICON_BIG ? w->IconBig : w->IconSmall;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(LParam);
      if (WParam == ICON_BIG && w->Native) w->Native->SetIcon(slot);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON:
      return reinterpret_cast<LRESULT>(WParam == ICON_BIG ? w->IconBig : w->IconSmall);
    case WM_MOUSEACTIVATE:
      if (w->IsChild()) {
        if (LRESULT r = SendMessage(w->Parent->Handle, WM_MOUSEACTIVATE, WParam, LParam)) return r;
      }
      return MA_ACTIVATE;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_CONTEXTMENU:
      // Each parent's default handling forwards it again, so the message climbs until a window
      // handles it or the top-level one is reached.
      if (w->IsChild()) return SendMessage(w->Parent->Handle, Msg, WParam, LParam);
      return 0;
    case WM_RBUTTONUP: {
      // Releasing the right button asks for the context menu, at the screen point of the release.
      TPoint p(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam));
      ClientToScreen(Window, p);
      SendMessage(Window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Window), MAKELPARAM(p.X, p.Y));
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(Window);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of this WParam are not part of the command, so they are masked off
      // before comparing.
      switch (WParam & 0xFFF0) {
        case SC_CLOSE:
          SendMessage(Window, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          ShowWindow(Window, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(Window, SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(Window, SW_RESTORE);
          break;
        default:
          break;  // SC_KEYMENU: no system menu here; SC_MOVE/SC_SIZE: the backend's frame does it
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Shift+F10 asks for the context menu from the keyboard (point -1,-1), not for the menu bar.
      if (WParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000)) {
        GLastSysKeyDown = 0;
        SendMessage(Window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Window), MAKELPARAM(-1, -1));
        return 0;
      }
      // Lets WM_SYSKEYUP tell Alt alone from Alt with another key: after Alt and then F4 this
      // holds F4, so letting go of Alt does not open the menu.
      GLastSysKeyDown = static_cast<Char>(WParam);
      if (WParam == VK_F4 && (GetKeyState(VK_MENU) & 0x8000))
        SendMessage(GetAncestor(Window, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_KEYUP:
      // The menu key asks for the context menu on its release, as Shift+F10 does.
      if (WParam == VK_APPS)
        SendMessage(Window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Window), MAKELPARAM(-1, -1));
      return 0;
    case WM_SYSKEYUP:
      // Alt or F10 pressed and released alone opens the menu.
      if ((WParam == VK_MENU || WParam == VK_F10) && GLastSysKeyDown == static_cast<Char>(WParam))
        SendMessage(GetAncestor(Window, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
      GLastSysKeyDown = 0;
      return 0;
    case WM_SYSCHAR:
      GLastSysKeyDown = 0;
      if (WParam != VK_RETURN && WParam != VK_ESCAPE)
        SendMessage(GetAncestor(Window, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(WParam));
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(LParam);
      if (!wp) return 0;
      // Splits the change into WM_MOVE and WM_SIZE, by the flags SetWindowPos has corrected. A
      // procedure that handles WM_WINDOWPOSCHANGED without calling this gets neither. The client
      // rectangle is copied because the WM_MOVE handler may change or destroy the window.
      const TRect client = w->Client;
      if (!(wp->flags & SWP_NOMOVE))
        CallProc(w, WM_MOVE, 0, MAKELPARAM(w->Rect.Left + client.Left, w->Rect.Top + client.Top));
      if (!(wp->flags & SWP_NOSIZE) && (w = Find(Window)))
        CallProc(w, WM_SIZE, (w->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                 MAKELPARAM(client.Width(), client.Height()));
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(WParam) != WA_INACTIVE && !(w->Style & WS_MINIMIZE)) {
        // A focus already inside the window is left there, so a control a handler has chosen keeps
        // it.
        HWND focus = GetFocus();
        if (focus != Window && !IsChild(Window, focus)) SetFocus(Window);
      }
      return 0;
    case WM_NCACTIVATE:
      return 1;
    case WM_NCPAINT:
      if (HasNonClient(w)) PaintDefaultFrame(w);
      return 0;
    case WM_ERASEBKGND: {
      HBRUSH brush = w->Class ? w->Class->Class.hbrBackground : nullptr;
      // 0 tells BeginPaint that the background was not erased, and it passes this on to the
      // painter in fErase.
      if (!brush || !WParam) return 0;
      const TRect client = ClientBounds(w);
      FillRect(reinterpret_cast<HDC>(WParam), &client, brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // A paint that draws nothing still clears the update area. Without it WM_PAINT would be
      // produced again on each round.
      BeginPaint(Window, ps);
      EndPaint(Window, ps);
      return 0;
    }
    case WM_PRINT: {
      HDC dc = reinterpret_cast<HDC>(WParam);
      if (LParam & PRF_ERASEBKGND) SendMessage(Window, WM_ERASEBKGND, WParam, 0);
      if (LParam & PRF_CLIENT) SendMessage(Window, WM_PRINTCLIENT, WParam, LParam);
      (void)dc;
      return 0;
    }
    case WM_SETTEXT:
      w->Text = LParam ? String(reinterpret_cast<const Char*>(LParam)) : String();
      if (w->Native) w->Native->SetTitle(w->Text);
      return 1;
    case WM_GETTEXT: {
      if (WParam == 0 || !LParam) return 0;
      // WParam counts the terminating null: a buffer of 10 takes 9 characters at most. The result
      // is the number copied, without the null.
      const size_t n = std::min<size_t>(w->Text.size(), WParam - 1);
      auto* buffer = reinterpret_cast<Char*>(LParam);
      std::copy_n(w->Text.data(), n, buffer);
      buffer[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->Text.size());
    case WM_CANCELMODE:
      if (GetCapture() == Window) ReleaseCapture();
      return 0;
    case WM_NCLBUTTONDOWN:
      if (WParam == static_cast<WPARAM>(HTCAPTION) ||
          (WParam >= static_cast<WPARAM>(HTLEFT) && WParam <= static_cast<WPARAM>(HTBOTTOMRIGHT)))
        MoveSizeLoop(Window, static_cast<LRESULT>(WParam), TPoint(GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)));
      return 0;
    default:
      return 0;
  }
}

// ---- painting ----------------------------------------------------------------------------

namespace {

// Pixels of windows that have none yet (hidden, message-only, empty): drawing goes nowhere.
TSurface& ScratchSurface() {
  static TSurface surface(1, 1);
  return surface;
}

struct TDCInfo {
  HWND Window = nullptr;
  TRect Dirty;  // top-level window coordinates
  const TSurface* Surface = nullptr;
  // A paint of an update region of several rectangles presents those (top-level window
  // coordinates, within Dirty) instead of their bounding box.
  std::vector<TRect> DirtyAreas;
};
// The DCs MakeWindowDC has given out and that are not released yet. ReleaseDC just deletes one
// that is not listed, such as that of GetDC(nullptr).
std::unordered_map<HDC, TDCInfo> GWindowDCs;

bool WindowDCsDrawOn(const TSurface* Surface) {
  if (!Surface) return false;
  for (const auto& [dc, info] : GWindowDCs)
    if (info.Surface == Surface) return true;
  return false;
}

TRect ScreenRectOf(const TWindow* W, bool WindowArea) {
  return WindowArea ? TRect(WindowOrigin(W), W->Rect.Width(), W->Rect.Height())
                    : TRect(ClientOrigin(W), W->Client.Width(), W->Client.Height());
}

void CombineRect(HRGN Target, const TRect& R, int Mode) {
  HRGN r = CreateRectRgnIndirect(R);
  CombineRgn(Target, Target, r, Mode);
  DeleteObject(r);
}

// Takes away what the window W covers (screen coordinates): its rectangle, cut to its region.
void ExcludeWindow(HRGN Target, const TWindow* W) {
  HRGN covered = CreateRectRgnIndirect(ScreenRectOf(W, true));
  if (W->Region) {
    // The region belongs to the window and counts from its top-left, so a copy of it is moved to
    // the screen position.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, W->Region, nullptr, RGN_COPY);
    const TPoint origin = WindowOrigin(W);
    OffsetRgn(shape, origin.X, origin.Y);
    CombineRgn(covered, covered, shape, RGN_AND);
    DeleteObject(shape);
  }
  CombineRgn(Target, Target, covered, RGN_DIFF);
  DeleteObject(covered);
}

// The part of W's client (or whole window) area that it may draw on, in screen coordinates.
HRGN VisibleRegion(const TWindow* W, bool WindowArea, bool ClipChildren) {
  HRGN rgn = CreateRectRgnIndirect(ScreenRectOf(W, WindowArea));
  if (W->Region) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, W->Region, nullptr, RGN_COPY);
    const TPoint origin = WindowOrigin(W);
    OffsetRgn(shape, origin.X, origin.Y);
    CombineRgn(rgn, rgn, shape, RGN_AND);
    DeleteObject(shape);
  }
  // Climbs the parents, cutting to each one's client area. Where the window on the way has
  // WS_CLIPSIBLINGS, the siblings in front of it are taken away; Children is front first, so they
  // are the ones listed before it.
  for (const TWindow* child = W; child->IsChild(); child = child->Parent) {
    const TWindow* parent = child->Parent;
    CombineRect(rgn, ScreenRectOf(parent, false), RGN_AND);
    if (child->Style & WS_CLIPSIBLINGS)
      for (const TWindow* sibling : parent->Children) {
        if (sibling == child) break;  // the rest lie below
        if (sibling->IsVisible()) ExcludeWindow(rgn, sibling);
      }
  }
  if (ClipChildren)
    for (const TWindow* child : W->Children)
      if (child->IsVisible()) ExcludeWindow(rgn, child);
  return rgn;
}

// A DC over the top-level window's pixels with W's origin and visible area; Extra (device
// coordinates) intersects or excludes. Areas (device coordinates, covering what Extra leaves) are
// what the DC presents when released, instead of its clip box.
HWND GLockedWindow = nullptr;

bool IsLocked(const TWindow* W) {
  for (; W; W = W->IsChild() ? W->Parent : nullptr)
    if (W->Handle == GLockedWindow) return true;
  return false;
}

HDC MakeWindowDC(TWindow* W, bool WindowArea, HRGN Extra, int ExtraMode, TRect* ClipBox, bool IgnoreLock = false,
                 const std::vector<TRect>* Areas = nullptr) {
  TWindow* top = TopLevelOf(W);
  // A DC is made even when the window cannot be drawn on: it then works on the scratch surface
  // with an empty clip, so painting code runs as usual without effect.
  const bool drawable =
      top->Surface && IsShowing(W) && !top->UpdateLayered && (IgnoreLock || !GLockedWindow || !IsLocked(W));
  TSurface* surface = drawable ? top->Surface.get() : &ScratchSurface();
  HDC dc = CreateSurfaceDC(surface);
  if (!dc) return nullptr;
  // Two origins are in play: this one places the DC on the top-level window's surface, while the
  // visible region is built in screen coordinates and shifted to the DC's own below.
  const TPoint origin = (WindowArea ? WindowOrigin(W) : ClientOrigin(W)) - WindowOrigin(top);
  HRGN clip = VisibleRegion(W, WindowArea, (W->Style & WS_CLIPCHILDREN) != 0);
  const TPoint screenOrigin = WindowArea ? WindowOrigin(W) : ClientOrigin(W);
  OffsetRgn(clip, -screenOrigin.X, -screenOrigin.Y);
  // Done after the shift, as Extra counts from the DC's origin.
  if (Extra) CombineRgn(clip, clip, Extra, ExtraMode);
  if (!drawable) SetRectRgn(clip, 0, 0, 0, 0);
  SetDCDeviceOrigin(dc, origin.X, origin.Y);
  SetDCSystemClip(dc, clip);
  TRect box;
  GetRgnBox(clip, &box);
  DeleteObject(clip);
  // From the DC's coordinates to those of the top-level window, which PresentWindow expects.
  box.Offset(origin);
  TDCInfo& info = GWindowDCs[dc];
  info = TDCInfo{W->Handle, box, surface, {}};
  if (Areas)
    for (TRect a : *Areas) {
      a.Offset(origin);
      if (IntersectRect(a, a, box)) info.DirtyAreas.push_back(a);
    }
  if (ClipBox) *ClipBox = box;
  return dc;
}

void FinishWindowDC(HDC DC) {
  auto it = GWindowDCs.find(DC);
  if (it == GWindowDCs.end()) return;
  // The entry is taken out before the DC is deleted, so the surface no longer counts as drawn on.
  // The window may have been destroyed during the paint; then there is nothing to present.
  const TDCInfo info = std::move(it->second);
  GWindowDCs.erase(it);
  DeleteDC(DC);
  TWindow* w = Find(info.Window);
  if (!w || info.Dirty.IsEmpty()) return;
  if (info.DirtyAreas.empty()) {
    PresentWindow(w, info.Dirty);
    return;
  }
  for (const TRect& a : info.DirtyAreas) PresentWindow(w, a);
}

}  // namespace

HDC BeginPaint(HWND Window, PAINTSTRUCT& Paint) {
  Paint = PAINTSTRUCT();
  TWindow* w = Find(Window);
  if (!w) return nullptr;
  if (w->NcPaint) {
    // Cleared before the call, so a frame invalidated again by the handler is not forgotten.
    w->NcPaint = false;
    CallProc(w, WM_NCPAINT, 1, 0);
    if (!(w = Find(Window))) return nullptr;
  }
  // The damage is copied and cleared before the erase and the painting. What is invalidated while
  // the window paints then counts for its next paint.
  const TRect update = w->Update.Bounds();
  const std::vector<TRect> areas = w->Update.Rects();
  const bool erase = w->UpdateErase;
  w->Update.Clear();
  w->UpdateErase = false;
  w->InternalPaint = false;
  HRGN updateRgn = CreateRectRgnIndirect(update);
  // A single rectangle is its own bounding box. Several are joined into a region, so drawing is
  // clipped to them and leaves the space between untouched.
  if (areas.size() > 1) {
    SetRectRgn(updateRgn, 0, 0, 0, 0);
    for (const TRect& a : areas) CombineRect(updateRgn, a, RGN_OR);
  }
  HDC dc = MakeWindowDC(w, false, updateRgn, RGN_AND, nullptr, false, areas.size() > 1 ? &areas : nullptr);
  DeleteObject(updateRgn);
  Paint.hdc = dc;
  Paint.rcPaint = update;
  Paint.fErase = 0;
  if (erase && dc) {
    if (!CallProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) Paint.fErase = 1;
  }
  return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT& Paint) {
  // Releasing the DC is what presents the painted pixels, so a BeginPaint without its EndPaint
  // leaves them unseen.
  if (Paint.hdc) FinishWindowDC(Paint.hdc);
  return 1;
}

HDC GetDC(HWND Window) { return GetDCEx(Window, nullptr, 0); }

HDC GetWindowDC(HWND Window) { return GetDCEx(Window, nullptr, DCX_WINDOW); }

HDC GetDCEx(HWND Window, HRGN Region, DWORD Flags) {
  if (!Window) return CreateSurfaceDC(&ScratchSurface());
  TWindow* w = Find(Window);
  if (!w) return nullptr;
  // Region counts only with one of the two flags, and intersecting wins when both are given.
  const int mode = (Flags & DCX_INTERSECTRGN) ? RGN_AND : (Flags & DCX_EXCLUDERGN) ? RGN_DIFF : 0;
  return MakeWindowDC(w, (Flags & DCX_WINDOW) != 0, mode ? Region : nullptr, mode, nullptr,
                      (Flags & DCX_LOCKWINDOWUPDATE) != 0);
}

int ReleaseDC(HWND, HDC DC) {
  if (!DC) return 0;
  if (GWindowDCs.count(DC)) {
    FinishWindowDC(DC);
  } else {
    DeleteDC(DC);
  }
  return 1;
}

BOOL LockWindowUpdate(HWND Window) {
  if (!Window) {
    // What was painted meanwhile went nowhere: the window paints again.
    if (TWindow* w = Find(GLockedWindow); w && IsShowing(w)) InvalidateAll(w);
    GLockedWindow = nullptr;
    return 1;
  }
  // One window at a time can be locked: a second request fails until the first has been released
  // with null.
  if (GLockedWindow || !IsWindow(Window)) return 0;
  GLockedWindow = Window;
  return 1;
}

// ---- batched positioning ------------------------------------------------------------------------

struct TDeferWindowPosBatch {
  std::vector<WINDOWPOS> Moves;
};

HDWP BeginDeferWindowPos(int NumWindows) {
  if (NumWindows < 0) return nullptr;
  auto* batch = new TDeferWindowPosBatch();
  // The number only reserves room; more moves than that can be added.
  batch->Moves.reserve(static_cast<size_t>(NumWindows));
  return batch;
}

HDWP DeferWindowPos(HDWP Batch, HWND Window, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
  if (!Batch) return nullptr;
  if (!IsWindow(Window)) {
    // The batch is freed on failure, so the caller must go on with the returned handle and drop
    // the old one.
    delete Batch;
    return nullptr;
  }
  WINDOWPOS move;
  move.hwnd = Window;
  move.hwndInsertAfter = InsertAfter;
  move.x = X;
  move.y = Y;
  move.cx = Cx;
  move.cy = Cy;
  move.flags = Flags;
  Batch->Moves.push_back(move);
  return Batch;
}

BOOL EndDeferWindowPos(HDWP Batch) {
  if (!Batch) return 0;
  // The moves are taken over and the batch freed before the first is applied, so an exception from
  // a handler leaves no batch behind.
  const std::vector<WINDOWPOS> moves = std::move(Batch->Moves);
  delete Batch;
  BOOL ok = 1;
  // Applied in the order they were added. One that fails, for a window destroyed meanwhile
  // perhaps, does not stop the rest but makes the result 0.
  for (const WINDOWPOS& m : moves)
    if (!SetWindowPos(m.hwnd, m.hwndInsertAfter, m.x, m.y, m.cx, m.cy, m.flags)) ok = 0;
  return ok;
}
