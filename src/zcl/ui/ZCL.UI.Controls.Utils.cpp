/*
 * Helpers for painting what lies behind a control, reading keys, detecting drags, moving the focus
 * and mapping coordinates, plus two classes that place controls. TZCLSubControlOptions glues a
 * sibling control to one edge of its owner: SetControl hooks the sibling's window procedure, a
 * move or resize seen there queues AlignChanged, and Align cuts the sibling's strip out of the
 * owner's rectangle. Detach undoes the hook. TZCLDeferPlacementUpdate records bounds first and
 * moves nothing until Apply.
 */
#include "zcl/ui/ZCL.UI.Controls.Utils.h"

#include <algorithm>
#include <cstdlib>

#include "os/OS.Gdi.h"
#include "os/OS.Input.h"
#include "os/OS.Monitors.h"
#include "os/OS.Windows.h"
#include "rtl/RTL.Exceptions.h"
#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Classes.h"
#include "zcl/base/ZCL.Utils.Messaging.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// True means only that SetFocus returned without throwing. A null control, one that cannot take
// the focus and an exception all answer false.
bool SafeSetFocus(TWinControl* Control) {
  try {
    if (!Control || !Control->CanFocus()) return false;
    Control->SetFocus();
    return true;
  } catch (...) {
    return false;
  }
}

namespace {
// The control whose background is being painted: a parent that paints its windowless children
// would otherwise paint the control again, which would ask for its background again.
TControl* GBackgroundOf = nullptr;

// Makes the control draw on a foreign DC by performing its erase and paint messages with that DC
// as WParam. Exceptions are swallowed so that the flag below is put back and the caller reaches
// its RestoreDC.
void PaintInto(TWinControl* Control, HDC DC) {
  TControlState state = Control->GetControlState();
  // An outer paint may have set the flag already; then it stays set for that paint to clear.
  const bool hadCopy = state.Contains(csPaintCopy);
  state.Include(csPaintCopy);
  Control->SetControlState(state);
  try {
    Control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), reinterpret_cast<LPARAM>(DC));
    Control->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  } catch (...) {
  }
  if (!hadCopy) {
    // Read again, because painting may have changed other flags that the earlier copy would
    // overwrite.
    state = Control->GetControlState();
    state.Exclude(csPaintCopy);
    Control->SetControlState(state);
  }
}
}  // namespace

// Rect is in Control's own coordinates, and the DC's origin is expected at Control's top left. The
// parent is painted first, then the windowed siblings that come before Control in the parent's
// list. A nested request for the same control returns at once.
void DrawParentBackground(TControl* Control, HDC DC, const TRect& Rect) {
  if (!Control || !DC || GBackgroundOf == Control) return;
  TWinControl* parent = Control->GetParent();
  // A windowed control without a Parent can still live in a parent window; the control behind that
  // handle then serves as the parent.
  if (!parent)
    if (auto* windowed = dynamic_cast<TWinControl*>(Control); windowed && windowed->GetParentWindow())
      parent = FindControl(windowed->GetParentWindow());
  if (!parent) return;
  // The former value is kept, not just null, so that a nested call for another control leaves the
  // outer guard in force.
  TControl* outer = GBackgroundOf;
  GBackgroundOf = Control;
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  TRect inParent = Rect;
  // Left and Top refer to the Parent. For a parent found through its window handle the offset
  // stays zero and no siblings are painted.
  const bool placed = Control->GetParent() == parent;
  const TPoint offset = placed ? TPoint(Control->GetLeft(), Control->GetTop()) : TPoint(0, 0);
  inParent.Offset(offset.X, offset.Y);
  // From here on drawing uses the parent's coordinates: for a control at (10, 20), the parent's
  // point (10, 20) lands where the control's (0, 0) was.
  OffsetWindowOrgEx(DC, offset.X, offset.Y, nullptr);
  if (parent->HandleAllocated() && IsWindowVisible(parent->GetHandle())) PaintInto(parent, DC);
  if (placed) {
    for (TControl* sibling : parent->GetControls()) {
      if (sibling == Control) break;
      auto* windowed = dynamic_cast<TWinControl*>(sibling);
      if (!windowed || !windowed->GetVisible() || !windowed->GetBoundsRect().IntersectsWith(inParent)) continue;
      const TRect clip = windowed->GetBoundsRect();
      // Tests against the clip region, already narrowed to Rect, and so spares a whole PaintTo for
      // a sibling that would not show.
      if (!RectVisible(DC, &clip)) continue;
      // The window origin already stands at the parent's client origin.
      windowed->PaintTo(DC, sibling->GetLeft(), sibling->GetTop());
    }
  }
  // Takes back both the clipping and the shifted origin.
  RestoreDC(DC, saved);
  GBackgroundOf = outer;
}

// ---- keyboard and mouse -----------------------------------------------------------------------

namespace {
// The high bit means "down" and makes the SHORT negative; the low bit is only the toggle state.
bool Pressed(int Key) { return GetKeyState(Key) < 0; }
}  // namespace

TShiftState GetShiftStateFromKeyboard() {
  TShiftState shift;
  if (Pressed(VK_SHIFT)) shift.Include(ssShift);
  if (Pressed(VK_CONTROL)) shift.Include(ssCtrl);
  if (Pressed(VK_MENU)) shift.Include(ssAlt);
  if (Pressed(VK_LBUTTON)) shift.Include(ssLeft);
  if (Pressed(VK_MBUTTON)) shift.Include(ssMiddle);
  if (Pressed(VK_RBUTTON)) shift.Include(ssRight);
  return shift;
}

bool IsAltPressed() { return Pressed(VK_MENU); }
bool IsCtrlPressed() { return Pressed(VK_CONTROL); }

// Alt has no MK_ flag, so ssAlt is dropped, and so is ssDouble.
WPARAM ShiftStateToKeys(TShiftState Shift) {
  WPARAM keys = 0;
  if (Shift.Contains(ssShift)) keys |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) keys |= MK_CONTROL;
  if (Shift.Contains(ssLeft)) keys |= MK_LBUTTON;
  if (Shift.Contains(ssRight)) keys |= MK_RBUTTON;
  if (Shift.Contains(ssMiddle)) keys |= MK_MBUTTON;
  return keys;
}

// Maps 0..100 to 15..255, so 0 percent is still faintly visible and 50 gives 120 + 15 = 135.
// Percent must stay in that range: 101 gives 257, which wraps to 1 in a Byte.
Byte PercentToAlpha(Integer Percent) { return static_cast<Byte>(MulDiv(240, Percent, 100) + 15); }

// The modifiers must match exactly: Alt+F4, which closes windows, is not a drop-down key, nor is
// Down without Alt.
bool IsDropDownKey(Word Key, TShiftState Shift) {
  const bool shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt), ctrl = Shift.Contains(ssCtrl);
  if (Key == VK_F4) return !shift && !alt && !ctrl;
  if (Key == VK_DOWN) return alt && !shift && !ctrl;
  return false;
}

// Every required item must be present, but only extra Shift, Alt or Ctrl refuse the match.
// Required Ctrl accepts Ctrl with the left button held and rejects Ctrl+Shift.
bool ShiftStateMatches(TShiftState Required, TShiftState Actual) {
  for (TShiftStateItem item : {ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble})
    if (Required.Contains(item) && !Actual.Contains(item)) return false;
  for (TShiftStateItem item : {ssShift, ssAlt, ssCtrl})
    if (Actual.Contains(item) && !Required.Contains(item)) return false;
  return true;
}

// The metric is asked for at 96 DPI and scaled once here; asking at the target DPI would scale it
// twice. A metric of 4 becomes 8 at 192 DPI.
Integer GetDragThreshold(Integer DPI) {
  const Integer threshold = GetSystemMetricsForDpi(SM_CXDRAG, USER_DEFAULT_SCREEN_DPI);
  return ScaleByDPI(threshold > 0 ? threshold : 5, DPI > 0 ? DPI : GetSystemDPI());
}

// The longer axis decides, not the diagonal: with a threshold of 4, (3, 3) is no drag and (4, 0)
// is.
bool IsDragThresholdExceeded(Integer DX, Integer DY, Integer DPI) {
  return std::max(std::abs(DX), std::abs(DY)) >= GetDragThreshold(DPI);
}

// Answers whether the points are a drag apart; it does not return a distance.
bool PointDistance(const TPoint& P1, const TPoint& P2, Integer DPI) {
  return IsDragThresholdExceeded(P2.X - P1.X, P2.Y - P1.Y, DPI);
}

// Holds the capture and runs its own message loop until the matter is decided, so it blocks the
// caller. Leaving the square around X, Y (client coordinates) gives true; a button or wheel
// message, a quit, a lost capture or a destroyed window gives false. Dispatched messages may
// destroy the control, so the loop works with the window handle and does not touch Control again.
bool CheckStartDrag(TWinControl* Control, Integer X, Integer Y) {
  if (!Control) return false;
  Integer dpi = GetComponentDPI(Control);
  if (dpi == 0) dpi = GetSystemDPI();
  const Integer threshold = GetDragThreshold(dpi);
  // Fixed in screen coordinates before the loop, so a window that moves meanwhile does not carry
  // the square along.
  const TRect square = Control->ClientToScreen(TRect(X - threshold, Y - threshold, X + threshold, Y + threshold));
  HWND window = Control->GetHandle();
  SetCapture(window);
  MSG msg;
  while (IsWindow(window) && GetCapture() == window) {
    if (!PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
      WaitMessage();
      continue;
    }
    switch (msg.message) {
      case WM_MOUSEMOVE: {
        // The halves are signed: with the capture held the pointer can be left of or above the
        // window, and -1 would otherwise read as 65535.
        TPoint p(static_cast<int16_t>(LOWORD(msg.lParam)), static_cast<int16_t>(HIWORD(msg.lParam)));
        ClientToScreen(msg.hwnd, p);
        if (!square.Contains(p)) {
          ReleaseCapture();
          return true;
        }
        break;
      }
      // The message that ends the wait is consumed here and not dispatched to the control.
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
        ReleaseCapture();
        return false;
      case WM_QUIT:
        // The quit message has been taken off the queue, so it is posted again with its exit code
        // for the outer loop to end.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      default:
        TranslateMessage(msg);
        DispatchMessage(msg);
        break;
    }
  }
  return false;
}

Integer GetRectWidthWithIndent(const TRect& Rect, Integer DPI) {
  const Integer width = Rect.Width();
  // An empty or negative width comes back unchanged, so the indent cannot make an empty rectangle
  // look filled.
  return width <= 0 ? width : width + ScaleByDPI(5, DPI);
}

// Climbs from Control to its parents, so it asks whether Control is Candidate or lies inside it;
// the order of the arguments matters.
bool IsChildOrSelf(TControl* Control, TControl* Candidate) {
  for (TControl* c = Control; c; c = c->GetParent())
    if (c == Candidate) return true;
  return false;
}

// ---- focus and windows ------------------------------------------------------------------------

bool FocusWindow(HWND Window) {
  if (!Window || !IsWindow(Window)) return false;
  DWORD process = 0, own = 0;
  GetWindowThreadProcessId(Window, &process);
  GetWindowThreadProcessId(GetDesktopWindow(), &own);
  // SetFocus works only for windows attached to the calling thread's message queue; a window of
  // another program is brought to the foreground instead.
  if (FindControl(Window) || process == own || process == 0)
    SetFocus(Window);
  else
    SetForegroundWindow(Window);
  return true;
}

// GetFocus knows only the calling thread's focus, so the foreground window stands in when it
// answers null. A control that wraps an inner control is answered with the inner handle, if that
// exists.
HWND GetFocusedWindow() {
  HWND window = GetFocus();
  if (!window) window = GetForegroundWindow();
  IPtr<IZCLInnerControl> inner;
  if (TWinControl* control = window ? FindControl(window) : nullptr; control && Supports(control, inner))
    if (TWinControl* target = inner->GetInnerControl(); target && target->HandleAllocated()) return target->GetHandle();
  return window;
}

// A null control on either side stands for the screen.
TPoint MapPointBetweenControls(TWinControl* From, TWinControl* To, const TPoint& Point) {
  TPoint p = Point;
  MapWindowPoints(From ? From->GetHandle() : nullptr, To ? To->GetHandle() : nullptr, &p, 1);
  return p;
}

TRect MapRectBetweenControls(TWinControl* From, TWinControl* To, const TRect& Rect) {
  TRect r = Rect;
  MapWindowPoints(From ? From->GetHandle() : nullptr, To ? To->GetHandle() : nullptr, r);
  return r;
}

int CanvasSaveDC(TCanvas* Canvas) { return SaveDC(Canvas->GetHandle()); }

void CanvasRestoreDC(TCanvas* Canvas, int Saved) {
  RestoreDC(Canvas->GetHandle(), Saved);
  // RestoreDC has put back the old pen, brush and font behind the canvas's back; Refresh makes the
  // canvas select its own again.
  Canvas->Refresh();
}

void InvalidateWindowRect(TWinControl* Control, const TRect& Rect, bool Erase) {
  // Checked first so that a mere repaint request does not create the window.
  if (Control && Control->HandleAllocated()) InvalidateRect(Control->GetHandle(), &Rect, Erase ? 1 : 0);
}

// Parent is also the owner, so it frees the new control. Anchors are applied only to an unaligned
// control, since an alignment brings its own.
TControl* CreateControl(TClass ControlClass, TWinControl* Parent, const TRect& Bounds, TAlign Align, TAnchors Anchors) {
  auto* control = ControlClass->Create<TControl>(static_cast<TComponent*>(Parent));
  control->SetParent(Parent);
  control->SetBoundsRect(Bounds);
  control->SetAlign(Align);
  if (Align == alNone) control->SetAnchors(Anchors);
  return control;
}

// ---- navigation -------------------------------------------------------------------------------

Integer CalcPageTarget(Integer Current, Integer FirstVisible, Integer LastVisible, bool Forward) {
  // A negative index leaves Current alone. The first step goes to the edge of the view, the next
  // one a page beyond: with 10..19 visible, forward from 12 gives 19 and from 19 gives 28. The
  // result is not limited to existing items; that is left to the caller.
  if (FirstVisible < 0 || LastVisible < 0) return Current;
  const Integer page = LastVisible - FirstVisible;
  if (Forward) return Current != LastVisible ? LastVisible : Current + page;
  return Current != FirstVisible ? FirstVisible : Current - page;
}

namespace {
// A..B is the item and C..D the view; the result is how far to scroll, positive towards the end.
// For an item 120..140 in a view 0..100, mode 1 brings its start to the view's start (120), mode 2
// centres it (130 - 50 = 80), and the default scrolls just enough (40).
Integer ScrollAxis(Integer A, Integer B, Integer C, Integer D, Integer Mode) {
  switch (Mode) {
    case 1:
      return A - C;
    case 2:
      return B - A < D - C ? (A + B) / 2 - (C + D) / 2 : A - C;
    default:
      if (A < C) return A - C;
      if (B <= D) return 0;
      // The smaller step keeps the start of an overlong item in view: 120..300 in 0..100 gives
      // 120, not 200.
      return std::min(B - D, A - C);
  }
}
}  // namespace

TPoint CalcScrollDelta(const TRect& ItemRect, const TRect& ViewRect, Integer Mode) {
  return TPoint(ScrollAxis(ItemRect.Left, ItemRect.Right, ViewRect.Left, ViewRect.Right, Mode),
                ScrollAxis(ItemRect.Top, ItemRect.Bottom, ViewRect.Top, ViewRect.Bottom, Mode));
}

TCheckBoxState BooleanToCheckState(TZCLBoolean Value) {
  switch (Value) {
    case TZCLBoolean::False:
      return cbUnchecked;
    case TZCLBoolean::True:
      return cbChecked;
    default:
      return cbGrayed;
  }
}

TZCLBoolean CheckStateToBoolean(TCheckBoxState Value) {
  switch (Value) {
    case cbUnchecked:
      return TZCLBoolean::False;
    case cbChecked:
      return TZCLBoolean::True;
    default:
      return TZCLBoolean::Default;
  }
}

TCheckBoxState CheckStateFromFlags(bool Checked, bool Mixed) {
  // Mixed counts only together with Checked; Mixed alone is unchecked.
  if (Checked && Mixed) return cbGrayed;
  return Checked ? cbChecked : cbUnchecked;
}

// ---- sub-control options ----------------------------------------------------------------------

namespace {
// Reaches the protected steps of a control's own layout.
class TControlAccess : public TControl {
 public:
  // Naming the member through the derived class gives access to the protected Resize; the call is
  // still virtual, so the control's own override runs.
  static void CallResize(TControl* C) { (C->*&TControlAccess::Resize)(); }
};

const String SubControlError = u"The control cannot be set as sub-control";
}  // namespace

TZCLSubControlOptions::TZCLSubControlOptions(TControl* AOwner) : FOwner(AOwner) {}

TZCLSubControlOptions::~TZCLSubControlOptions() {
  // Queued alignments go first, so none can run on a freed object. The watcher is freed last
  // because Detach still needs it to withdraw the notification.
  TZCLMainThread::RemoveQueuedFor(this);
  Detach();
  Free(FWatcher);
}

void TZCLSubControlOptions::DeclareProperties(TClassDeclaration<TZCLSubControlOptions>& D) {
  D.Property(u"Control", &TZCLSubControlOptions::GetControl, &TZCLSubControlOptions::SetControl);
  D.Property(u"Position", &TZCLSubControlOptions::GetPosition, &TZCLSubControlOptions::SetPosition).Default(mRight);
  D.Property(u"Align", &TZCLSubControlOptions::GetAlign, &TZCLSubControlOptions::SetAlign)
      .Default(TZCLBoolean::Default);
}

void TZCLSubControlOptions::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TZCLSubControlOptions*>(Source)) {
    SetControl(source->FControl);
    SetPosition(source->FPosition);
    SetAlign(source->FAlign);
    return;
  }
  inherited::Assign(Source);
}

void TZCLSubControlOptions::Detach() {
  TControl* old = FControl;
  if (!old) return;
  FControl = nullptr;
  // The watcher may not exist yet: Validate can call Detach during the first SetControl.
  if (FWatcher) old->RemoveFreeNotification(FWatcher);
  old->WindowProc = FPreviousWindowProc;
  FPreviousWindowProc = nullptr;
  // No real size equals (-1, -1), so the next control's first auto-size counts as new.
  FLastAutoSize = TSize(-1, -1);
}

void TZCLSubControlOptions::SetControl(TControl* Value) {
  if (Value == FControl) return;
  // Refuses the owner itself and any of its parents, as the glued control has to be the owner's
  // sibling. Checked before Detach, so a refused value leaves the present control glued.
  if (Value && IsChildOrSelf(FOwner, Value)) throw EInvalidArgument(SubControlError);
  Detach();
  if (Value) {
    FControl = Value;
    // Saved before Validate, which may call Detach and write it back.
    FPreviousWindowProc = Value->WindowProc;
    if (Value->GetParent() != FOwner->GetParent()) Value->SetParent(FOwner->GetParent());
    if (!Validate()) {
      FControl = nullptr;
      FPreviousWindowProc = nullptr;
      throw EInvalidArgument(SubControlError);
    }
    // Hooked only after the parent and alignment are settled, so those changes do not queue an
    // alignment.
    Value->WindowProc = TWndMethod(this, &TZCLSubControlOptions::GluedWindowProc);
    // One watcher serves every control glued during this object's life. It has no owner, so the
    // destructor frees it.
    if (!FWatcher) {
      auto* watcher = Create<TZCLComponentFreeNotifier>(static_cast<TComponent*>(nullptr));
      watcher->OnFreeNotification = TZCLFreeNotificationEvent(
          this, +[](TZCLSubControlOptions* Self, TObject*, TComponent* Component) {
            Self->Notification(Component, opRemove);
          });
      FWatcher = watcher;
    }
    Value->FreeNotification(FWatcher);
    Value->BringToFront();
    UpdateVisibility();
  }
  // Also runs for null, so that the owner takes back the room of the former control.
  AlignChanged();
}

void TZCLSubControlOptions::SetPosition(TZCLBorder Value) {
  if (FPosition == Value) return;
  FPosition = Value;
  if (FControl) AlignChanged();
}

void TZCLSubControlOptions::SetAlign(TZCLBoolean Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  if (FControl) AlignChanged();
}

// Run before each use in a layout. A control that has since moved to another parent is let go
// without an exception, and false tells the caller to lay out nothing.
bool TZCLSubControlOptions::Validate() {
  if (!FControl) return false;
  if (FControl->GetParent() != FOwner->GetParent()) {
    Detach();
    return false;
  }
  // An alignment or margins of its own would let the parent's layout move the control away from
  // its owner.
  if (FControl->GetAlign() != alNone) FControl->SetAlign(alNone);
  FControl->SetAlignWithMargins(false);
  return true;
}

Integer TZCLSubControlOptions::GetIndent() const {
  Integer dpi = GetComponentDPI(FOwner);
  if (dpi == 0) dpi = GetSystemDPI();
  return ScaleByDPI(FPosition == mLeft || FPosition == mRight ? 5 : 2, dpi);
}

// Resize is called directly because the owner must lay itself out again even when AdjustSize
// leaves its size unchanged.
void TZCLSubControlOptions::AlignChanged() {
  if (FOwner->GetComponentState().Contains(csDestroying)) return;
  FOwner->AdjustSize();
  TControlAccess::CallResize(FOwner);
  FOwner->Invalidate();
}

void TZCLSubControlOptions::QueuedAlignChanged() { AlignChanged(); }

void TZCLSubControlOptions::QueueAlignChanged() {
  // Queued because the request comes from inside a window message or from Align itself, where a
  // direct call would re-enter the layout. The second argument ties the call to this object so
  // that the destructor can remove it.
  TZCLMainThread::Queue(TThreadMethod(this, &TZCLSubControlOptions::QueuedAlignChanged), this);
}

void TZCLSubControlOptions::GluedWindowProc(TMessage& Message) {
  // FPlacing marks the moves made by Align; without that test every placement would queue the next
  // one.
  if (Message.Msg == WM_WINDOWPOSCHANGED && !FPlacing) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
    // Both flags together mean that neither position nor size changed, as with a mere change of
    // z-order.
    if (!pos || (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) QueueAlignChanged();
  }
  if (FPreviousWindowProc) FPreviousWindowProc(Message);
}

// OwnerRect is in the owner's coordinates and comes back without the strip and the indent; the
// glued bounds are in the parent's. With the owner at Left 100, a control 50 wide at mLeft and 96
// DPI, the control takes 100..150 and OwnerRect.Left grows from 0 to 55.
void TZCLSubControlOptions::Align(TRect& OwnerRect) {
  if (!Validate()) return;
  TRect owner = OwnerRect;
  owner.Offset(FOwner->GetLeft(), FOwner->GetTop());
  // Beside the owner the glued control keeps its own height unless told to fill; above or below
  // it spans the owner's width unless told not to.
  const bool fill = FAlign == TZCLBoolean::True;
  const bool ownWidth = FAlign == TZCLBoolean::False;
  const Integer indent = GetIndent();
  const Integer w = FControl->GetWidth(), h = FControl->GetHeight();
  TRect glued;
  switch (FPosition) {
    case mLeft:
      glued = TRect(owner.Left, owner.Top, owner.Left + w, owner.Bottom);
      if (!fill) RectCenterVert(glued, h);
      OwnerRect.Left += indent + w;
      break;
    case mTop:
      glued = TRect(owner.Left, owner.Top, ownWidth ? owner.Left + w : owner.Right, owner.Top + h);
      OwnerRect.Top += indent + h;
      break;
    case mRight:
      glued = RectSplit(owner, 1, w);
      if (!fill) RectCenterVert(glued, h);
      OwnerRect.Right -= indent + w;
      break;
    case mBottom:
      glued = RectSplit(owner, 3, h);
      if (ownWidth) glued.Right = glued.Left + w;
      OwnerRect.Bottom -= indent + h;
      break;
  }
  if (FControl->GetAutoSize()) {
    Integer nw = glued.Width(), nh = glued.Height();
    // A new size is taken once and remembered. OwnerRect was cut with the old size, so another
    // round is queued; the comparison with the last size keeps the rounds from going on forever.
    if (FControl->CanAutoSize(nw, nh) && TSize(nw, nh) != FLastAutoSize) {
      FLastAutoSize = TSize(nw, nh);
      glued.Right = glued.Left + nw;
      glued.Bottom = glued.Top + nh;
      QueueAlignChanged();
    }
  }
  FPlacing = true;
  TControlState state = FControl->GetControlState();
  const bool wasAligning = state.Contains(csAligning);
  state.Include(csAligning);
  FControl->SetControlState(state);
  try {
    FControl->SetBoundsRect(glued);
  } catch (...) {
    // Left set, it would keep the hook from noticing any later move.
    FPlacing = false;
    throw;
  }
  if (!wasAligning) {
    state = FControl->GetControlState();
    state.Exclude(csAligning);
    FControl->SetControlState(state);
  }
  FPlacing = false;
}

void TZCLSubControlOptions::UpdateVisibility() {
  // The glued control is a sibling, not a child, so hiding the owner does not hide it by itself.
  if (FControl) FControl->SetVisible(FOwner->GetVisible());
}

// Adds along the side it is glued to and takes the larger size across it: an owner of 100 x 20
// with a 50 x 30 control at the right becomes 155 x 30 at 96 DPI.
void TZCLSubControlOptions::AddToOwnerSize(Integer& Width, Integer& Height) {
  if (!Validate()) return;
  const Integer indent = GetIndent();
  if (FPosition == mLeft || FPosition == mRight) {
    Height = std::max(Height, FControl->GetHeight());
    Width += indent + FControl->GetWidth();
  } else {
    Width = std::max(Width, FControl->GetWidth());
    Height += indent + FControl->GetHeight();
  }
}

// Takes back only the added length; the larger size across cannot be undone, so 155 x 30 gives 100
// x 30.
void TZCLSubControlOptions::SubtractFromOwnerSize(Integer& Width, Integer& Height) {
  if (!Validate()) return;
  const Integer indent = GetIndent();
  if (FPosition == mLeft || FPosition == mRight)
    Width -= indent + FControl->GetWidth();
  else
    Height -= indent + FControl->GetHeight();
}

void TZCLSubControlOptions::FocusControl() {
  if (auto* windowed = dynamic_cast<TWinControl*>(FControl); windowed && windowed->CanFocus()) windowed->SetFocus();
}

void TZCLSubControlOptions::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FControl) {
    FControl = nullptr;  // going away: its window procedure goes with it
    FPreviousWindowProc = nullptr;
    FLastAutoSize = TSize(-1, -1);
    AlignChanged();
  }
}

// Goes through the published SubControl property, so controls need no common base class. Null when
// the property is missing, is not an object or holds another type.
TZCLSubControlOptions* GetSubControlOptions(TControl* Control) {
  if (!Control) return nullptr;
  PPropInfo info = GetPropInfo(Control, u"SubControl");
  if (!info || !info->PropType || info->PropType->Kind != tkClass) return nullptr;
  return dynamic_cast<TZCLSubControlOptions*>(GetObjectProp(Control, info));
}

// ---- deferred placement -----------------------------------------------------------------------

void TZCLDeferPlacementUpdate::Add(TControl* Control, const TRect& Bounds) {
  if (!Control) return;
  // Adding a control again replaces its bounds but keeps its first place in the order.
  if (FEntries.find(Control) == FEntries.end()) FOrder.push_back(Control);
  FEntries[Control] = Bounds;
}

// Planned bounds come before current ones, so further positions can be worked out from a layout
// not yet applied.
TRect TZCLDeferPlacementUpdate::GetBounds(TControl* Control) const {
  auto it = FEntries.find(Control);
  return it != FEntries.end() ? it->second : (Control ? Control->GetBoundsRect() : TRect());
}

// Controls with a window move in one batch; the rest follow one by one. The entries hold plain
// pointers and are not cleared, so the controls must still exist here, and a second Apply skips
// those already in place.
void TZCLDeferPlacementUpdate::Apply() {
  if (FOrder.empty()) return;
  std::vector<TWinControl*> windows;
  std::vector<TControl*> others;
  for (TControl* c : FOrder) {
    if (c->GetBoundsRect() == FEntries[c]) continue;
    auto* windowed = dynamic_cast<TWinControl*>(c);
    if (windowed && windowed->HandleAllocated())
      windows.push_back(windowed);
    else
      others.push_back(c);
  }
  if (!windows.empty()) {
    HDWP batch = BeginDeferWindowPos(static_cast<int>(windows.size()));
    try {
      for (TWinControl* w : windows) {
        const TRect& r = FEntries[w];
        // DeferWindowPos may return a different handle, so its result replaces the batch every
        // time.
        if (batch)
          batch = DeferWindowPos(batch, w->GetHandle(), nullptr, r.Left, r.Top, r.Width(), r.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
      }
    } catch (...) {
      EndDeferWindowPos(batch);
      throw;
    }
    EndDeferWindowPos(batch);
  }
  for (TControl* c : others) c->SetBoundsRect(FEntries[c]);
}

void RegisterControlUtilsClasses() { RegisterPropertiesLazily<TZCLSubControlOptions>(); }
