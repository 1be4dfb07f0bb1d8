/*
 * Turns mouse drags and double-clicks on a thin bar into size and visibility changes of one bound
 * sibling control. The splitter owns a view-info object picked by alignment, which reads and
 * writes either the width or the height, so the mouse code does not care about direction. A drag
 * goes from MouseDown through MouseMove to the view info's Resize, which may call back into
 * Toggle. UpdateLayout copies the control's alignment to the bar, and DoAdjustSize puts the bar
 * back against the control's inner edge.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.Splitter.h"

#include <algorithm>

#include "os/OS.Input.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"

// ---- orientation ------------------------------------------------------------------------------

TZCLSplitterViewInfo::TZCLSplitterViewInfo(TZCLSplitter* ASplitter) : FSplitter(ASplitter), FCursor(crHSplit) {}

Integer TZCLSplitterViewInfo::GetSize() { return FSplitter->GetControl()->GetWidth(); }

Integer TZCLSplitterViewInfo::GetParentSize() {
  TWinControl* parent = FSplitter->GetControl()->GetParent();
  return parent ? parent->GetWidth() : 0;
}

// The minimum is applied after the maximum, so it wins when the two conflict: with a maximum of 50
// and a minimum of 80 the width becomes 80.
void TZCLSplitterViewInfo::SetSize(Integer Value) {
  TSizeConstraints* c = FSplitter->GetControl()->GetConstraints();
  if (c->GetMaxWidth() > 0) Value = std::min(Value, c->GetMaxWidth());
  if (c->GetMinWidth() > 0) Value = std::max(Value, c->GetMinWidth());
  FSplitter->GetControl()->SetWidth(Value);
}

// Places the bar on the side of the control that faces the free area. With a 5 pixel bar, a
// right-aligned control at 300 puts it at 295; a left-aligned one at 0 with width 120 puts it at
// 120.
void TZCLSplitterViewInfo::UpdatePosition() {
  TControl* c = FSplitter->GetControl();
  const Integer left = c->GetAlign() == alRight ? c->GetLeft() - FSplitter->GetWidth() : c->GetLeft() + c->GetWidth();
  FSplitter->SetBounds(left, FSplitter->GetTop(), FSplitter->GetWidth(), FSplitter->GetHeight());
}

bool TZCLSplitterViewInfo::IsReversed() { return FSplitter->GetControl()->GetAlign() == alRight; }

// Works from the size the control really has afterwards, not from the size asked for. A left
// control of 60 with a minimum of 50 and a Delta of -30 asks for 30, gets 50 and returns -10. For
// a reversed control the sign is flipped on the way in and again on the way out, so the result is
// in mouse direction.
Integer TZCLSplitterViewInfo::ResizeBy(Integer Delta) {
  TControl* c = FSplitter->GetControl();
  const bool reversed = IsReversed();
  const Integer s = c->GetVisible() ? GetSize() : 0;
  Integer n = s + (reversed ? -Delta : Delta);
  if (n < 1) n = 0;
  // Toggle runs when the drag crosses zero in either direction. A control shown this way first
  // gets its saved size, which SetSize on the next line replaces with the dragged one.
  if ((n > 0) != c->GetVisible() && FSplitter->GetCanToggle()) FSplitter->Toggle();
  if (c->GetVisible()) SetSize(n);
  const Integer applied = c->GetVisible() ? GetSize() - s : -s;
  return reversed ? -applied : applied;
}

void TZCLSplitterViewInfo::Resize(TPoint& Delta) { Delta = TPoint(ResizeBy(Delta.X), 0); }

TZCLSplitterVerticalViewInfo::TZCLSplitterVerticalViewInfo(TZCLSplitter* ASplitter) : TZCLSplitterViewInfo(ASplitter) {
  FCursor = crVSplit;
}

Integer TZCLSplitterVerticalViewInfo::GetSize() { return FSplitter->GetControl()->GetHeight(); }

Integer TZCLSplitterVerticalViewInfo::GetParentSize() {
  TWinControl* parent = FSplitter->GetControl()->GetParent();
  return parent ? parent->GetHeight() : 0;
}

void TZCLSplitterVerticalViewInfo::SetSize(Integer Value) {
  TSizeConstraints* c = FSplitter->GetControl()->GetConstraints();
  if (c->GetMaxHeight() > 0) Value = std::min(Value, c->GetMaxHeight());
  if (c->GetMinHeight() > 0) Value = std::max(Value, c->GetMinHeight());
  FSplitter->GetControl()->SetHeight(Value);
}

void TZCLSplitterVerticalViewInfo::UpdatePosition() {
  TControl* c = FSplitter->GetControl();
  const Integer top = c->GetAlign() == alBottom ? c->GetTop() - FSplitter->GetHeight() : c->GetTop() + c->GetHeight();
  FSplitter->SetBounds(FSplitter->GetLeft(), top, FSplitter->GetWidth(), FSplitter->GetHeight());
}

bool TZCLSplitterVerticalViewInfo::IsReversed() { return FSplitter->GetControl()->GetAlign() == alBottom; }

void TZCLSplitterVerticalViewInfo::Resize(TPoint& Delta) { Delta = TPoint(0, ResizeBy(Delta.Y)); }

// ---- splitter ---------------------------------------------------------------------------------

const TMessageTable& TZCLSplitter::MessageTable() {
  static const TMessageTable table(&inherited::MessageTable(), {VCL_MESSAGE(WM_CANCELMODE, &TZCLSplitter::WMCancelMode),
                                                                VCL_MESSAGE(CM_CANCELMODE, &TZCLSplitter::WMCancelMode)});
  return table;
}

TZCLSplitter::TZCLSplitter(TComponent* AOwner) : TZCLGraphicControl(AOwner) {
  TControlStyle style = GetControlStyle();
  style.Include(csCaptureMouse);
  style.Include(csClickEvents);
  style.Include(csDoubleClicks);
  // Paint draws nothing unless OnPaint is assigned, so the bar must not claim to cover its
  // background.
  style.Exclude(csOpaque);
  SetControlStyle(style);
  SetBounds(GetLeft(), GetTop(), 5, 5);
  SetAlign(alLeft);
  RecreateViewInfo();
}

TZCLSplitter::~TZCLSplitter() {
  Free(FViewInfo);
  FViewInfo = nullptr;
}

void TZCLSplitter::DeclareProperties(TClassDeclaration<TZCLSplitter>& D) {
  D.Property(u"Align", &TZCLSplitter::GetSplitterAlign, &TZCLSplitter::SetSplitterAlign).Default(alLeft);
  D.Property(u"CanToggle", &TZCLSplitter::GetCanToggle, &TZCLSplitter::SetCanToggle).Default(true);
  D.Property(u"Control", &TZCLSplitter::GetControl, &TZCLSplitter::SetControl);
  D.Event(u"OnPaint", &TZCLSplitter::OnPaint);
}

// Must run after SetAlign, because the orientation is chosen from the current alignment.
void TZCLSplitter::RecreateViewInfo() {
  Free(FViewInfo);
  const TAlign a = GetAlign();
  FViewInfo = a == alLeft || a == alRight ? new TZCLSplitterViewInfo(this) : new TZCLSplitterVerticalViewInfo(this);
  SetCursor(FViewInfo->GetCursor());
}

void TZCLSplitter::ApplyAlign(TAlign Value) {
  // The old orientation is read from the view info's type, so it must be taken before
  // RecreateViewInfo replaces the object.
  const bool wasHorizontal = !dynamic_cast<TZCLSplitterVerticalViewInfo*>(FViewInfo);
  const bool horizontal = Value == alLeft || Value == alRight;
  // The thickness goes across the new orientation. It is the thin side of the bounds last set
  // explicitly: bounds placed for the new orientation while the old alignment still held (a
  // wide bar under alLeft) would otherwise turn their width into the height.
  const TRect placed = GetExplicitBounds();
  const Integer thickness = std::min(placed.Width(), placed.Height());
  SetAlign(Value);
  // A change within one orientation, such as alLeft to alRight, keeps the bounds. A bar of 5 by
  // 300 going to alTop gets a height of 5.
  if (horizontal != wasHorizontal) {
    if (horizontal)
      SetBounds(GetLeft(), GetTop(), thickness, GetHeight());
    else
      SetBounds(GetLeft(), GetTop(), GetWidth(), thickness);
  }
  RecreateViewInfo();
}

void TZCLSplitter::SetControl(TControl* Value) {
  if (Value == FControl) return;
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = Value;
  // Asks to be told when the control is destroyed, so that Notification can clear the pointer.
  if (FControl) FControl->FreeNotification(this);
  UpdateLayout();
}

void TZCLSplitter::SetSplitterAlign(TAlign Value) {
  // With a bound control the passed value is dropped: asking for alTop while the control is
  // alRight leaves the bar at alRight.
  if (FControl) Value = FControl->GetAlign();
  if (Value == GetAlign()) return;
  ApplyAlign(Value);
  UpdateLayout();
}

void TZCLSplitter::SetCanToggle(bool Value) {
  if (Value == FCanToggle) return;
  FCanToggle = Value;
  // A hidden control is shown before toggling is off for good, since neither a drag nor a
  // double-click could bring it back afterwards.
  if (!Value && FControl && !FControl->GetVisible()) Toggle();
  UpdateLayout();
}

// The size is saved before hiding and restored before showing, so the control appears at its final
// size. FCanToggle is not checked here; callers do that.
void TZCLSplitter::Toggle() {
  if (!FControl) return;
  if (FControl->GetVisible()) {
    FViewInfo->SaveSize();
    FControl->SetVisible(false);
  } else {
    FViewInfo->RestoreSize();
    FControl->SetVisible(true);
  }
  AdjustSize();
}

void TZCLSplitter::UpdateLayout() {
  if (FControl) {
    if (FControl->GetAlign() != GetAlign()) ApplyAlign(FControl->GetAlign());
    SetCursor(FViewInfo->GetCursor());
    AdjustSize();
  }
  Invalidate();
}

void TZCLSplitter::DoAdjustSize() {
  // A hidden control has no edge to follow, so the inherited behaviour applies then.
  if (FControl && FControl->GetVisible() && FViewInfo)
    FViewInfo->UpdatePosition();
  else
    inherited::DoAdjustSize();
}

void TZCLSplitter::Paint() {
  if (OnPaint) OnPaint(this);
}

void TZCLSplitter::DblClick() {
  inherited::DblClick();
  if (!FCanToggle || !FControl) return;
  // Measured in screen coordinates before and after the toggle. If the bar moves from 200 to 0, a
  // cursor at 203 goes to 3 and still rests on the bar.
  const TPoint before = ClientToScreen(TPoint(0, 0));
  const TPoint cursor = GetMouseCursorPos();
  Toggle();
  // The splitter moved with the control: the cursor keeps its place relative to it.
  const TPoint after = ClientToScreen(TPoint(0, 0));
  SetCursorPos(cursor.X + after.X - before.X, cursor.Y + after.Y - before.Y);
}

void TZCLSplitter::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  // The second press of a double-click does not start a drag; DblClick handles it.
  if (!FControl || Button != TMouseButton::Left || Shift.Contains(ssDouble)) return;
  FDragging = true;
  if (FControl->GetVisible()) FViewInfo->SaveSize();
  FDragStart = GetMouseCursorPos();
}

void TZCLSplitter::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  // The parent window's capture was lost without a release reaching us: the drag is over.
  if (FDragging && GetCaptureControl() != this) FDragging = false;
  if (!FDragging || !FControl) return;
  const TPoint cursor = GetMouseCursorPos();
  TPoint delta(cursor.X - FDragStart.X, cursor.Y - FDragStart.Y);
  // Resize overwrites delta with the movement applied. With a start of 500, a cursor at 450 and
  // only 10 pixels left to shrink, the start becomes 490. Coming back to 460 still changes
  // nothing, and the control grows again once the cursor passes 490.
  FViewInfo->Resize(delta);
  // Only as far as the control could change: the edge waits until the mouse comes back.
  FDragStart = TPoint(FDragStart.X + delta.X, FDragStart.Y + delta.Y);
  AdjustSize();
  // Repaints the parent at once, so the resize is seen live during the drag.
  if (GetParent()) GetParent()->Update();
}

void TZCLSplitter::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Cleared before the inherited call, so code run from there already sees IsDragging as false.
  FDragging = false;
  inherited::MouseUp(Button, Shift, X, Y);
}

// Cancel mode ends a drag whose release will not come; the control keeps the size it has.
void TZCLSplitter::WMCancelMode(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  FDragging = false;
}

void TZCLSplitter::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // A drag may still be running at this point; MouseMove checks FControl and then does nothing.
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

void RegisterSplitterClasses() {
  RegisterPropertiesLazily<TZCLSplitter>();
  RegisterClasses({TZCLSplitter::StaticClass()});
}
