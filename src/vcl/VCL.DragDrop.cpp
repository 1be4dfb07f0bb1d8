/*
 * Runs one drag at a time from a single shared record, G, which names the source, the current
 * target and the two input hooks. BeginDrag fills the record and installs the hooks; the mouse
 * hook then turns movement into DragTo and a button release into Finish, while the keyboard hook
 * turns Escape into a cancelling Finish. DragTo keeps the enter, move and leave calls in order and
 * remembers the target's latest answer. Finish clears the record before it calls the drop and end
 * handlers, so those handlers find no drag running and may begin another.
 */
#include "vcl/VCL.DragDrop.h"

#include <cstdlib>

#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "vcl/VCL.Forms.h"

namespace {

struct TDragRun {
  TDragDropSupport* Source = nullptr;
  TDragDropSupport* Target = nullptr;
  bool Active = false;
  bool Accepted = false;
  TCursor Cursor = crNoDrop;
  TPoint Start;
  TPoint Last;
  Integer Threshold = 0;
  HHOOK MouseHook = nullptr;
  HHOOK KeyHook = nullptr;
};

TDragRun G;

// The nearest control at the point, or one of its parents, that takes part in drags.
TDragDropSupport* SupportAt(const TPoint& P) {
  for (TControl* c = FindDragTarget(P, false); c; c = c->GetParent())
    if (auto* support = dynamic_cast<TDragDropSupport*>(c)) return support;
  return nullptr;
}

TPoint ClientOf(TDragDropSupport* S, const TPoint& Screen) { return S->GetDragControl()->ScreenToClient(Screen); }

void SetDragCursor(TCursor C) {
  G.Cursor = C;
  if (Screen) ::SetCursor(Screen->GetCursors(C));
}

void Unhook() {
  if (G.MouseHook) UnhookWindowsHookEx(G.MouseHook);
  if (G.KeyHook) UnhookWindowsHookEx(G.KeyHook);
  G.MouseHook = G.KeyHook = nullptr;
}

void LeaveTarget() {
  if (!G.Target) return;
  TDragDropSupport* target = G.Target;
  // Cleared before the handler runs, so a nested LeaveTarget returns at once and the leave is sent
  // once.
  G.Target = nullptr;
  G.Accepted = false;
  bool ignored = false;
  const TPoint p = ClientOf(target, G.Last);
  target->DragOver(G.Source->GetDragControl(), p.X, p.Y, dsDragLeave, ignored);
}

void DragTo(const TPoint& P) {
  G.Last = P;
  TDragDropSupport* target = SupportAt(P);
  // The old target hears its leave before the new one hears its enter. G.Last already holds the
  // new point, so the leave coordinates may lie outside the old target.
  if (target != G.Target) LeaveTarget();
  bool accept = false;
  if (target) {
    // The comparison has to come before G.Target is overwritten, or an enter would be reported as
    // a move.
    const TDragState state = target == G.Target ? dsDragMove : dsDragEnter;
    G.Target = target;
    const TPoint p = ClientOf(target, P);
    target->DragOver(G.Source->GetDragControl(), p.X, p.Y, state, accept);
  }
  G.Accepted = target && accept;
  SetDragCursor(G.Accepted ? G.Source->GetDragCursor() : crNoDrop);
}

void Finish(bool Drop) {
  TDragDropSupport* source = G.Source;
  if (!source) return;
  Unhook();
  if (auto* win = dynamic_cast<TWinControl*>(source->GetDragControl()))
    if (win->HandleAllocated() && GetCapture() == win->GetHandle()) ReleaseCapture();
  const bool wasActive = G.Active;
  TDragDropSupport* target = G.Target;
  // Worked out before LeaveTarget, which resets G.Accepted.
  const bool dropped = wasActive && Drop && target && G.Accepted;
  const TPoint last = G.Last;
  if (!dropped) LeaveTarget();
  G = TDragRun();
  // A drag that never passed the threshold ends silently: no start was announced, so no end is
  // either.
  if (!wasActive) return;
  TObject* targetControl = nullptr;
  TPoint p = source->GetDragControl()->ScreenToClient(last);
  if (dropped) {
    const TPoint t = ClientOf(target, last);
    targetControl = target->GetDragControl();
    target->DragDrop(source->GetDragControl(), t.X, t.Y);
    p = t;
  }
  source->DoEndDrag(targetControl, p.X, p.Y);
}

void StartDragging(const TPoint& P) {
  G.Active = true;
  G.Last = P;
  G.Source->DoStartDrag();
  // The start handler may have ended the drag, which empties G.Source.
  if (G.Source) DragTo(P);
}

LRESULT MouseHook(int Code, WPARAM WParam, LPARAM LParam) {
  // Kept in a local because Finish clears G.MouseHook before the call is passed on.
  HHOOK self = G.MouseHook;
  if (Code == HC_ACTION && G.Source) {
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(LParam);
    const UINT msg = UINT(WParam);
    if (msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE) {
      if (!G.Active) {
        // Either axis is enough and the limit itself does not count: with a threshold of 4, moving
        // 4 pixels stays pending and 5 starts the drag.
        if (std::abs(info->pt.X - G.Start.X) > G.Threshold || std::abs(info->pt.Y - G.Start.Y) > G.Threshold)
          StartDragging(info->pt);
        return CallNextHookEx(self, Code, WParam, LParam);
      }
      DragTo(info->pt);
      return 1;
    }
    const bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP || msg == WM_NCLBUTTONUP;
    if (up) {
      if (!G.Active) {
        // A click: the pending drag ends and the release reaches the control.
        Finish(false);
        return CallNextHookEx(self, Code, WParam, LParam);
      }
      G.Last = info->pt;
      Finish(true);
      return 1;
    }
    // A nonzero result swallows the message, so other mouse input does not reach the controls
    // during a drag; the wheel still does.
    if (G.Active && msg != WM_MOUSEWHEEL) return 1;
  }
  return CallNextHookEx(self, Code, WParam, LParam);
}

LRESULT KeyHook(int Code, WPARAM WParam, LPARAM LParam) {
  HHOOK self = G.KeyHook;
  if (Code == HC_ACTION && G.Source && G.Active) {
    // Bit 31 of LParam is clear for a key press and set for a release.
    const bool down = (LParam & (LPARAM(1) << 31)) == 0;
    if (WParam == VK_ESCAPE) {
      if (down) Finish(false);
      return 1;
    }
  }
  return CallNextHookEx(self, Code, WParam, LParam);
}

}  // namespace

TDragDropSupport::~TDragDropSupport() {
  if (G.Target == this) {
    G.Target = nullptr;
    G.Accepted = false;
  }
  // The source is being destroyed, so the record is dropped without a leave or an end event.
  if (G.Source == this) {
    Unhook();
    G = TDragRun();
  }
}

void TDragDropSupport::BeginDrag(bool Immediate, Integer Threshold) {
  if (G.Source) return;
  G.Source = this;
  // The one threshold serves both axes; 0 starts the drag at the first pixel of movement.
  G.Threshold = Threshold < 0 ? GetSystemMetrics(SM_CXDRAG) : Threshold;
  GetCursorPos(G.Start);
  G.Last = G.Start;
  G.MouseHook = SetWindowsHookEx(WH_MOUSE, MouseHook, nullptr, 0);
  G.KeyHook = SetWindowsHookEx(WH_KEYBOARD, KeyHook, nullptr, 0);
  if (auto* win = dynamic_cast<TWinControl*>(FDragControl))
    if (win->HandleAllocated()) SetCapture(win->GetHandle());
  if (Immediate) StartDragging(G.Start);
}

bool TDragDropSupport::BeginAutoDrag() {
  if (FDragMode != dmAutomatic || !FDragControl->GetEnabled() || G.Source) return false;
  BeginDrag(true);
  return true;
}

void TDragDropSupport::EndDrag(bool Drop) {
  if (G.Source == this) Finish(Drop);
}

bool TDragDropSupport::Dragging() const { return G.Source == this; }

void TDragDropSupport::DoStartDrag() {
  if (OnStartDrag) OnStartDrag(FDragControl);
}

void TDragDropSupport::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  Accept = bool(OnDragOver);
  if (OnDragOver) OnDragOver(FDragControl, Source, X, Y, State, Accept);
}

void TDragDropSupport::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(FDragControl, Source, X, Y);
}

void TDragDropSupport::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (OnEndDrag) OnEndDrag(FDragControl, Target, X, Y);
}

namespace DragManager {
TDragDropSupport* Source() { return G.Source; }
bool Active() { return G.Active; }
TCursor Cursor() { return G.Cursor; }
TDragDropSupport* Target() { return G.Target; }
}  // namespace DragManager
