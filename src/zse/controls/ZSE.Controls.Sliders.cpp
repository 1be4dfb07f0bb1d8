/*
 * Converts pointer and wheel input into a percentage, hands it to the service bound to a pin, and
 * draws the control from the value that service reports. A subclass supplies the geometry through
 * PositionFromPoint; the base class runs the drag and sends its values through
 * SetPositionFromMouse to SetPosition, which clamps, snaps and writes them. The bits in FState
 * link these steps: they decide whether a value snaps, whether a nested write is ignored and which
 * position is drawn. The service is dropped before a bindings refresh and read again after it, so
 * the code must cope with having none.
 */
#include "zse/controls/ZSE.Controls.Sliders.h"

#include <algorithm>
#include <cmath>

#include "vcl/VCL.Controls.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Animations.h"
#include "zse/engine/ZSE.Hints.h"
#include "zse/engine/ZSE.RenderBuffer.h"

namespace {

const String PinAction = u"Action";

class TZSECustomSliderBindings : public TZSEBindings {
  ZCL_CLASS(TZSECustomSliderBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  void BeforeRefresh() override { Slider()->ReadService(false); }
  void AfterRefresh() override { Slider()->ReadService(true); }

 private:
  // The unchecked cast holds as long as only a TZSECustomSlider creates these bindings, as
  // CreateBindings does.
  TZSECustomSlider* Slider() const { return static_cast<TZSECustomSlider*>(GetOwnerComponent()); }
};

}  // namespace

// The thumb's centre follows P, so the first and last half thumb of the track already give 0 and
// 100. With L 200 and S 20 the travel d is 180: P 100 gives 90 of 180, so 50, while P 10 gives 0
// and P 190 gives 100.
Single ZSESliderMap(Integer P, Integer L, Integer S) {
  const Integer d = L - S;
  if (d <= 0) return 0;
  Integer x = std::min(std::max(P, 0), L) - S / 2;
  // P is already within the track, but nearer than half a thumb to its start the difference is
  // negative.
  x = std::max(x, 0);
  return static_cast<Single>(std::min(x, d)) * 100 / static_cast<Single>(d);
}

// Integer division drops the incomplete segment: 47 with segments of 10 gives 40. A length of 0 or
// less comes back unchanged.
Integer ZSESliderSegmented(Integer Length, Integer Segmentation) {
  if (Segmentation <= 0 || Length <= 0) return Length;
  return Length / Segmentation * Segmentation;
}

// ---- scroll adapter ----------------------------------------------------------------------------

Single TZSEBindingActionScrollToSliderAdapter::GetPosition() {
  Integer max = 0, min = 0, page = 0, line = 0, position = 0;
  FScroll->GetScrollInfo(max, min, page, line, position);
  const Integer r = max - page;
  // The page is larger than the range, so there is nothing to scroll. Past this test the divisor
  // below is at least 1.
  if (r < min) return 0;
  // With min 0, max 99 and page 10, r is 89 and the divisor 90: position 45 reads 50 and position
  // 90 reads 100.
  return static_cast<Single>(position - min) * 100 / static_cast<Single>(r - min + 1);
}

// One scroll line as a percentage of the same range GetPosition uses, so that a wheel notch moves
// by a line: 9 of 90 gives 10.
Single TZSEBindingActionScrollToSliderAdapter::GetStep() {
  Integer max = 0, min = 0, page = 0, line = 0, position = 0;
  FScroll->GetScrollInfo(max, min, page, line, position);
  const Integer r = max - page;
  if (r < min) return 0;
  return static_cast<Single>(line) * 100 / static_cast<Single>(r - min + 1);
}

void TZSEBindingActionScrollToSliderAdapter::SetPosition(Single Value) {
  Integer max = 0, min = 0, page = 0, line = 0, position = 0;
  FScroll->GetScrollInfo(max, min, page, line, position);
  const Integer r = max - page;
  if (r < min) return;
  // Inverse of GetPosition, rounded to the nearest scroll position: in a range of 90 from min 0,
  // 50 gives 45. Both formulas must keep the same divisor, or a written value would read back
  // shifted.
  Integer value = static_cast<Integer>(std::lround(min + Value / 100 * (r - min + 1)));
  FScroll->SetPosition(value);
}

// ---- slider ------------------------------------------------------------------------------------

TZSECustomSlider::TZSECustomSlider(TComponent* AOwner) : TZSEControl(AOwner) { SetCursor(crHandPoint); }

TZSECustomSlider::~TZSECustomSlider() {
  // Created with a null owner, so no component frees it and the slider has to.
  Free(FHintWindow);
  Free(FWheelHintTimer);
}

void TZSECustomSlider::DeclareProperties(TClassDeclaration<TZSECustomSlider>& D) {
  using T = TZSECustomSlider;
  // Not stored, since the value belongs to the service and the slider keeps no copy of it.
  D.Property(u"Position", &T::GetPosition, &T::SetPosition).Stored(false);
}

TZSECustomBindings* TZSECustomSlider::CreateBindings() { return Create<TZSECustomSliderBindings>(this); }

void TZSECustomSlider::RegisterPins() {
  TZSEControl::RegisterPins();
  RegisterRepaintingActionPin();
}

void TZSECustomSlider::ReadService(bool Take) {
  // Dropped first in either case, so a pin that no longer offers a service leaves null here.
  // GetPosition then gives 0 and SetPosition writes nothing.
  FService = nullptr;
  if (!Take) return;
  IPtr<IZSEBindingServiceActionSlider> slider;
  IPtr<IZSEBindingServiceActionScroll> scroll;
  if (GetBindings()->GetService(PinAction, slider))
    FService = slider;
  else if (GetBindings()->GetService(PinAction, scroll))
    FService = IPtr<IZSEBindingServiceActionSlider>(Create<TZSEBindingActionScrollToSliderAdapter>(scroll));
}

Single TZSECustomSlider::GetPosition() { return FService ? FService->GetPosition() : 0; }

void TZSECustomSlider::SetPosition(Single Value) {
  // The service is being written further up the call stack; a change it sends back to the slider
  // must not start a second write.
  if (FState & StatePassing) return;
  // NaN fails the comparison and so takes the 0 branch.
  Value = Value > 0 ? std::min(Value, 100.0f) : 0.0f;
  // Only pointer values snap. A wheel step of 2 from a default of 50 would be pulled back from 52
  // to 50 at each notch, and a value set by other code has to arrive as given.
  if ((FState & StateSelf) && !(FState & StateWheel)) SnapValue(Value);
  if (!FService || Value == FService->GetPosition()) return;
  FState |= StatePassing;
  try {
    FService->SetPosition(Value);
  } catch (...) {
    // Left set, this bit would make the slider ignore every later write.
    FState &= ~StatePassing;
    throw;
  }
  FState &= ~StatePassing;
}

// StateSelf marks the value as coming from the pointer, which is what lets SetPosition snap it. A
// nested call is ignored while the bit is set.
void TZSECustomSlider::SetPositionFromMouse(Single Value) {
  if (FState & StateSelf) return;
  FState |= StateSelf;
  SetPosition(Value);
  FState &= ~StateSelf;
}

Single TZSECustomSlider::GetDrawnPosition() {
  if (GetTracking() && FService && !FService->GetImmediateChanging()) return FTrackedPosition;
  return GetPosition();
}

void TZSECustomSlider::SnapValue(Single& Value) {
  Single def = 0;
  // The limit is inclusive: with a default of 50, values from 45 to 55 become 50. Without a
  // service or a default the value stays as it is.
  if (FService && FService->GetDefaultPosition(def) && std::abs(Value - def) <= 5) Value = def;
}

String TZSECustomSlider::ValueText(Single Value) {
  // Asks the pin for a real slider service instead of using FService. A pin with just a scroll
  // service gives empty text, and so no position hint unless the base class supplies one.
  IPtr<IZSEBindingServiceActionSlider> slider;
  return GetBindings()->GetService(PinAction, slider) ? slider->GetValueText(Value) : String();
}

void TZSECustomSlider::Click() {
  // With a service the press has already been used as a drag, so the base click is left out.
  if (!FService) TZSEControl::Click();
}

void TZSECustomSlider::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseDown(Button, Shift, P);
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  // Fallback for a point that gives no value, such as one where the masked slider finds no opaque
  // mask pixel.
  FTrackedPosition = GetPosition();
  Single value = 0;
  // Read before StateTracking is set: the masked slider refuses jumps of 50 or more while
  // tracking, and the first press may land anywhere.
  if (PositionFromPoint(P.X + FThumbOffset.X, P.Y + FThumbOffset.Y, value)) FTrackedPosition = value;
  if (Application) Application->CancelHint();
  // Has to come before StateTracking is set, because HidePositionHint does nothing during a drag.
  HideWheelHint();
  FState |= StateTracking;
  ShowPositionHint(P);
  Invalidate();
  // Handles the press as a first move, so a service that changes immediately gets the value
  // without waiting for the pointer to move.
  MouseMove(Shift, P);
}

void TZSECustomSlider::MouseMove(TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseMove(Shift, P);
  if (!GetTracking()) return;
  Single value = 0;
  if (!PositionFromPoint(P.X + FThumbOffset.X, P.Y + FThumbOffset.Y, value)) return;
  FTrackedPosition = value;
  // Such a service is written on each move and SetPosition does the snapping. Otherwise only the
  // tracked value moves and snaps here, and the service is written in MouseUp.
  if (FService && FService->GetImmediateChanging()) {
    SetPositionFromMouse(FTrackedPosition);
    // Tested again because the write can end the drag, for instance when it leads to the control
    // being disabled; a hint shown after that would stay behind.
    if (GetTracking()) ShowPositionHint(P);
  } else {
    SnapValue(FTrackedPosition);
    ShowPositionHint(P);
  }
  Invalidate();
}

void TZSECustomSlider::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseUp(Button, Shift, P);
  if (Button == mbLeft && GetTracking()) {
    Single value = 0;
    // The value is taken afresh at the release point; if there is none, nothing is written.
    if (PositionFromPoint(P.X + FThumbOffset.X, P.Y + FThumbOffset.Y, value)) {
      FTrackedPosition = value;
      SetPositionFromMouse(FTrackedPosition);
    }
  } else if (Button == mbRight) {
    Single def = 0;
    // The default goes straight to the service, without the clamping and the nested write guard of
    // SetPosition. A context menu takes precedence over this action.
    if (!HasContextMenu(1) && FService && FService->GetDefaultPosition(def)) FService->SetPosition(def);
  }
  // Runs for whichever button was released, so letting go of the right one during a drag ends the
  // drag too.
  StopTracking();
}

// Writes nothing to the service: a drag ended by CM_CANCELMODE or by a change of the enabled state
// leaves a service that applies on release at its old value.
void TZSECustomSlider::StopTracking() {
  // Freed ahead of the tracking test, so a hint shown outside a drag goes as well.
  FreeAndNil(FHintWindow);
  if (!GetTracking()) return;
  FState &= ~StateTracking;
  Invalidate();
}

void TZSECustomSlider::MouseWheel(TShiftState, bool Up) {
  if (!GetEnabled() || GetTracking() || !FService) return;
  // StateWheel accompanies StateSelf to keep SetPosition from snapping. Clamping still applies:
  // from 98 a step of 5 ends at 100.
  FState |= StateSelf | StateWheel;
  SetPosition(FService->GetPosition() + FService->GetStep() * (Up ? 1 : -1));
  FState &= ~(StateSelf | StateWheel);
  // The hint goes 500 ms after the last notch.
  // Restarted on every notch: the count starts with it, and a timer stopped by an earlier hint
  // runs again.
  if (!FWheelHintTimer) FWheelHintTimer = Create<TZCLTimer>(TNotifyEvent(this, &TZSECustomSlider::WheelHintTick), 50);
  FWheelHintTimer->SetEnabled(false);
  FWheelHintTimer->SetEnabled(true);
  // Ten ticks of 50 ms each.
  FWheelHintCountdown = 10;
  FWheelHintVisible = true;
  TPoint cursor;
  GetCursorPos(cursor);
  ShowPositionHint(ScreenToClient(cursor));
}

void TZSECustomSlider::WheelHintTick(TObject*) {
  if (--FWheelHintCountdown > 0) return;
  // Not freed inside its own tick: disabled, and freed with the next hint or the control.
  FWheelHintTimer->SetEnabled(false);
  FWheelHintVisible = false;
  HidePositionHint();
}

// Frees the timer, so it must not be called from WheelHintTick. The hint window goes only if the
// wheel had shown it.
void TZSECustomSlider::HideWheelHint() {
  FreeAndNil(FWheelHintTimer);
  if (!FWheelHintVisible) return;
  FWheelHintVisible = false;
  HidePositionHint();
}

TPoint TZSECustomSlider::HintAnchor(const TPoint&) { return ClientToScreen(TPoint(GetWidth() / 2, 0)); }

void TZSECustomSlider::GetHint(const TPoint& P, TZSEHintData& Data) {
  TZSEControl::GetHint(P, Data);
  Single value = 0;
  if (Data.Text.empty() && PositionFromPoint(P.X + FThumbOffset.X, P.Y + FThumbOffset.Y, value))
    Data.Text = ValueText(value);
  Single def = 0;
  // The same condition as the right click in MouseUp, so the hint promises the default only when
  // the click would restore it; change both together.
  if (!HasContextMenu(1) && FService && FService->GetDefaultPosition(def)) Data.ContextActionText = ValueText(def);
}

void TZSECustomSlider::ShowPositionHint(const TPoint& P) {
  if (!Application || !Application->GetShowHint() || TZSEDesigner::IsDesigning()) return;
  TZSEHintData data;
  GetHint(P, data);
  const String text = LocalizeSkinText(data.Text);
  if (text.empty()) return;
  if (!FHintWindow) FHintWindow = Create<TZSEHintWindow>(static_cast<TComponent*>(nullptr));
  const TPoint anchor = HintAnchor(P);
  // Centred above the anchor.
  FHintWindow->ShowHintAt(text, TRect(anchor.X, anchor.Y, anchor.X, anchor.Y), 1, 0);
}

void TZSECustomSlider::HidePositionHint() {
  // During a drag the window is left to StopTracking.
  if (FHintWindow && !GetTracking()) FreeAndNil(FHintWindow);
}

bool TZSECustomSlider::IsPositionHintShown() const { return FHintWindow && FHintWindow->GetVisible(); }

// The thumb's texture arrives here too, through ThumbChanged, so a change to either skin updates
// the bounds.
void TZSECustomSlider::TextureChanged() {
  TZSEControl::TextureChanged();
  UpdateBounds();
}

void TZSECustomSlider::DoChanged(Byte Flags) {
  // ThumbLength depends on the enabled state, so the same point would give another value halfway
  // through the drag; the drag is ended instead.
  if ((Flags & ZSEControlChangeEnabled) && GetTracking()) {
    StopTracking();
    HideWheelHint();
  }
  TZSEControl::DoChanged(Flags);
}

void TZSECustomSlider::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_CANCELMODE) StopTracking();
  TZSEControl::Dispatch(Message);
}

// ---- tracking slider ---------------------------------------------------------------------------

TZSECustomTrackingSlider::TZSECustomTrackingSlider(TComponent* AOwner)
    : TZSECustomSlider(AOwner), FSkinThumb(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSECustomTrackingSlider::ThumbChanged))) {
  FSkinThumb->SetSupportedValues(TZSETextureAssignedValues{atavMask, atavColor});
  FColorProgress = Create<TZCLResourceColor>(this);
  // Zero alpha: DrawBackground skips the progress fill until a colour is set.
  FColorProgress->SetValue(0);
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavMask, atavColor});
}

TZSECustomTrackingSlider::~TZSECustomTrackingSlider() {
  Free(FColorProgress);
  Free(FSkinThumb);
}

void TZSECustomTrackingSlider::BeforeDestruction() {
  // A running fade refers to this control and draws its thumb, so it has to stop while the control
  // is still whole.
  TZSEAnimations::Stop(this);
  TZSECustomSlider::BeforeDestruction();
}

TPoint TZSECustomTrackingSlider::HintAnchor(const TPoint& P) {
  if (FOrientation != oHorizontal) return TZSECustomSlider::HintAnchor(P);
  // Clamped so that the hint stays over the control when the pointer is dragged past either end.
  return ClientToScreen(TPoint(std::clamp(P.X, 0, GetWidth()), 0));
}

bool TZSECustomTrackingSlider::HitTestControl(const TPoint& P, Byte Flags) {
  if (TZSECustomSlider::HitTestControl(P, Flags)) return true;
  if (FSkinThumb->IsEmpty()) return false;
  const TRect bounds = GetBounds();
  // P shares the coordinate system of GetBounds, while ThumbRect works from the control's own
  // corner.
  const TPoint p(P.X - bounds.Left, P.Y - bounds.Top);
  const TRect thumb = ThumbRect(CenterFromValue(GetDrawnPosition()));
  return PtInRect(thumb, p) && FSkinThumb->HitTest(thumb, p.X, p.Y);
}

void TZSECustomTrackingSlider::DeclareProperties(TClassDeclaration<TZSECustomTrackingSlider>& D) {
  using T = TZSECustomTrackingSlider;
  D.Property(u"AllowFading", &T::GetAllowFading, &T::SetAllowFading).Default(true);
  D.Property(u"Color", &T::GetColorResource, &T::SetColorResource);
  D.Property(u"ColorProgress", &T::GetColorProgressResource, &T::SetColorProgressResource);
  D.Property(u"Orientation", &T::GetOrientation, &T::SetOrientation).Default(oHorizontal);
  D.Property(u"ProgressFillingMode", &T::GetProgressFillingMode, &T::SetProgressFillingMode).Default(pfmOverlay);
  D.Property(u"Segmentation", &T::GetSegmentation, &T::SetSegmentation).Default(0);
  D.Property(u"SkinThumb", &T::GetSkinThumb);
  D.Property(u"SkinThumbCenterOffset", &T::GetSkinThumbCenterOffset, &T::SetSkinThumbCenterOffset).Default(0);
}

void TZSECustomTrackingSlider::SetColorProgress(TAlphaColor Value) {
  if (Value == FColorProgress->GetValue()) return;
  FColorProgress->SetValue(Value);
  Invalidate();
}

void TZSECustomTrackingSlider::SetColorProgressResource(TZCLResourceColor* Value) {
  FColorProgress->Assign(Value);
  Invalidate();
}

void TZSECustomTrackingSlider::SetOrientation(TZCLOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  RecalculateThumbOffset();
}

void TZSECustomTrackingSlider::SetProgressFillingMode(TZSESkinFillMode Value) {
  if (Value == FProgressFillingMode) return;
  FProgressFillingMode = Value;
  Invalidate();
}

void TZSECustomTrackingSlider::SetSkinThumbCenterOffset(Integer Value) {
  if (Value == FSkinThumbCenterOffset) return;
  FSkinThumbCenterOffset = Value;
  RecalculateThumbOffset();
}

void TZSECustomTrackingSlider::RecalculateThumbOffset() {
  const Integer s = ScaleByDPI(FSkinThumbCenterOffset, GetCurrentDpi());
  // Negative because it is added to the pointer position before mapping: with a scaled offset of
  // 6, a pointer at 106 is read as 100. It depends on offset, orientation and DPI, so a change to
  // one of these must come through here.
  FThumbOffset = FOrientation == oHorizontal ? TPoint(-s, 0) : TPoint(0, -s);
  BoundsChanged();
  Invalidate();
}

void TZSECustomTrackingSlider::DpiChanged() {
  TZSECustomSlider::DpiChanged();
  FSkinThumb->SetTargetDPI(GetCurrentDpi());
  RecalculateThumbOffset();
}

TRect TZSECustomTrackingSlider::TrackMargins() {
  if (GetSkin()->IsEmpty()) return TRect();
  return GetSkin()->GetContentOffsets();
}

Integer TZSECustomTrackingSlider::ThumbLength() {
  // No thumb is drawn in these cases, so a length of 0 lets the progress run over the whole track.
  if (!GetEnabled() || FSkinThumb->IsEmpty()) return 0;
  // Content offsets are left out, so margins in the thumb's image do not shorten its travel.
  const TRect c = FSkinThumb->GetContentOffsets();
  return FOrientation == oHorizontal ? FSkinThumb->GetFrameWidth() - c.Left - c.Right
                                     : FSkinThumb->GetFrameHeight() - c.Top - c.Bottom;
}

// Vertically the value grows upwards while Y grows downwards, hence the subtraction from 100.
// Points beyond the track are clamped by ZSESliderMap, so a value is found for any point.
bool TZSECustomTrackingSlider::PositionFromPoint(Integer X, Integer Y, Single& Value) {
  const TRect m = TrackMargins();
  if (FOrientation == oHorizontal)
    Value = ZSESliderMap(X - m.Left, GetWidth() - m.Left - m.Right, ThumbLength());
  else
    Value = 100 - ZSESliderMap(Y - m.Top, GetHeight() - m.Top - m.Bottom, ThumbLength());
  return true;
}

// Inverse of PositionFromPoint, up to rounding. With a left margin of 10, a track of 200 and a
// thumb of 20, value 50 gives 10 + 10 + 90 = 110, and a pointer at 110 maps back to 50.
Integer TZSECustomTrackingSlider::CenterFromValue(Single Value) {
  const TRect m = TrackMargins();
  const Integer t = ThumbLength();
  if (FOrientation == oHorizontal) {
    const Integer l = GetWidth() - m.Left - m.Right;
    return static_cast<Integer>(m.Left + t / 2.0 + Value / 100 * (l - t));
  }
  const Integer l = GetHeight() - m.Top - m.Bottom;
  return static_cast<Integer>(m.Top + t / 2.0 + (100 - Value) / 100 * (l - t));
}

TRect TZSECustomTrackingSlider::ThumbRect(Integer Center) {
  if (FSkinThumb->IsEmpty()) return TRect();
  const TRect c = FSkinThumb->GetContentOffsets();
  if (FOrientation == oHorizontal) {
    const Integer w = FSkinThumb->GetFrameWidth();
    // Puts the centre of the content, not of the frame, on Center. A frame 30 wide with offsets 8
    // and 2 has 20 of content, so it starts at Center - 18. The result may reach outside the
    // control.
    const Integer left = Center - (c.Left + (w - c.Left - c.Right) / 2);
    return TRect(left, 0, left + w, GetHeight());
  }
  const Integer h = FSkinThumb->GetFrameHeight();
  const Integer top = Center - (c.Top + (h - c.Top - c.Bottom) / 2);
  return TRect(0, top, GetWidth(), top + h);
}

void TZSECustomTrackingSlider::SplitAt(Single Value, TRect& Progress, TRect& Rest) {
  const Integer c = CenterFromValue(Value);
  const TRect m = TrackMargins();
  if (FOrientation == oHorizontal) {
    // Segments count from the inner edge of the margin, though the progress rectangle starts at
    // the control's edge. With margin 10, centre 57 and segments of 10, the 47 becomes 40 and the
    // split lies at 50.
    const Integer end = m.Left + ZSESliderSegmented(c - m.Left, FSegmentation);
    Progress = TRect(0, 0, end, GetHeight());
    Rest = TRect(end, 0, GetWidth(), GetHeight());
  } else {
    const Integer start = GetHeight() - m.Bottom;
    // Vertically the segments count up from the bottom margin.
    const Integer top = start - ZSESliderSegmented(start - c, FSegmentation);
    Progress = TRect(0, top, GetWidth(), GetHeight());
    Rest = TRect(0, 0, GetWidth(), top);
  }
}

void TZSECustomTrackingSlider::DrawBackground(TZSERenderBuffer* Target) {
  TRect progress, rest;
  SplitAt(GetDrawnPosition(), progress, rest);
  const TRect all = GetClientRect();
  TZSETexture* skin = GetSkin();
  if (!skin->IsEmpty()) {
    // Frames go in pairs, track then progress: 0 and 1 normally, 2 and 3 under the pointer. The
    // hot pair needs all four frames.
    const Integer f = (FHover & 1) && skin->GetFrameCount() >= 4 ? 2 : 0;
    // In replace mode the track is kept out of the progress part, so it cannot show through a
    // translucent progress frame.
    if (FProgressFillingMode == pfmReplace)
      Target->DrawTextureClipped(all, skin, f, rest);
    else
      Target->DrawTexture(all, skin, f, 255);
    Target->DrawTextureClipped(all, skin, f + 1, progress);
  } else {
    if (GetColor() >> 24) Target->FillRectClipped(all, GetColor(), FProgressFillingMode == pfmReplace ? rest : all);
    if (FColorProgress->GetValue() >> 24) Target->FillRectClipped(all, FColorProgress->GetValue(), progress);
  }
}

// Frame 1 is the thumb under the pointer, 2 the dragged thumb, and 3 the thumb while the pointer
// is elsewhere on the control. Dragging wins over hovering, and two frames or fewer always give
// frame 0.
Integer TZSECustomTrackingSlider::ThumbFrame() {
  const Integer n = FSkinThumb->GetFrameCount();
  if (n <= 2) return 0;
  if (GetTracking()) return 2;
  if (FHover & 2) return 1;
  if ((FHover & 1) && n > 3) return 3;
  return 0;
}

void TZSECustomTrackingSlider::DrawContent(TZSERenderBuffer* Target) {
  if (!GetEnabled() || FSkinThumb->IsEmpty()) return;
  if (GetTracking() && GetService() && !GetService()->GetImmediateChanging()) {
    // The service still has its old value, so the solid thumb stays there and a translucent one,
    // alpha 160 of 255, follows the pointer.
    Target->DrawTexture(ThumbRect(CenterFromValue(GetPosition())), FSkinThumb, 0, 255);
    Target->DrawTexture(ThumbRect(CenterFromValue(GetTrackedPosition())), FSkinThumb, ThumbFrame(), 160);
    return;
  }
  const TRect thumb = ThumbRect(CenterFromValue(GetPosition()));
  // While a fade runs it paints the thumb itself; drawing the frame as well would cover it.
  if (TZSEAnimations::Draw(this, Target, thumb)) return;
  Target->DrawTexture(thumb, FSkinThumb, ThumbFrame(), 255);
}

void TZSECustomTrackingSlider::SetHover(Byte Value) {
  if (Value == FHover) return;
  // The thumb leaving its hot look fades out.
  if (CanAnimate() && !FSkinThumb->IsEmpty() && (FHover & 2) && !(Value & 2)) {
    TZSEAnimations::Stop(this);
    const TRect thumb = ThumbRect(CenterFromValue(GetPosition()));
    auto* animation = new TZSEAnimation(this, new TZCLAnimatorFadeOut(), -1, ateLinear);
    // ThumbFrame reads FHover, so the old look must be painted before the assignment below and the
    // new look after it.
    animation->GetFrame1()->PaintIntoBounds(thumb, [&](TZSERenderBuffer* B, const TRect& R) {
      B->DrawTexture(R, FSkinThumb, ThumbFrame(), 255);
    });
    FHover = Value;
    animation->GetFrame2()->PaintIntoBounds(thumb, [&](TZSERenderBuffer* B, const TRect& R) {
      B->DrawTexture(R, FSkinThumb, ThumbFrame(), 255);
    });
    animation->Run();
  }
  FHover = Value;
  // Without hot frames nothing shows the change.
  if (!FSkinThumb->IsEmpty() || HasHotFrames()) Invalidate();
}

bool TZSECustomTrackingSlider::HasHotFrames() { return GetSkin()->GetFrameCount() > 3; }

void TZSECustomTrackingSlider::MouseMove(TShiftState Shift, const TPoint& P) {
  // Goes first because it moves the tracked position, on which the thumb rectangle tested below
  // depends.
  TZSECustomSlider::MouseMove(Shift, P);
  Byte hover = PtInRect(GetClientRect(), P) ? 1 : 0;
  if (!FSkinThumb->IsEmpty() && PtInRect(ThumbRect(CenterFromValue(GetDrawnPosition())), P)) hover |= 2;
  SetHover(hover);
}

void TZSECustomTrackingSlider::MouseLeave(const TPoint& P) {
  TZSECustomSlider::MouseLeave(P);
  SetHover(0);
}

// ---- masked slider -----------------------------------------------------------------------------

TZSESliderMasked::TZSESliderMasked(TComponent* AOwner) : TZSECustomSlider(AOwner) {
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavMask});
}

void TZSESliderMasked::DeclareProperties(TClassDeclaration<TZSESliderMasked>& D) {
  using T = TZSESliderMasked;
  D.Property(u"AnimationFrameCount", &T::GetAnimationFrameCount).Stored(false);
  D.Property(u"MaskFrameIndex", &T::GetMaskFrameIndex).Stored(false);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

Integer TZSESliderMasked::GetAnimationFrameCount() const {
  // The last frame is the mask and is not counted, so this number is also the mask's index.
  return GetSkin()->IsEmpty() ? 0 : std::max(GetSkin()->GetFrameCount() - 1, 0);
}

Integer TZSESliderMasked::FrameFromValue(Single V) const {
  const Integer a = GetAnimationFrameCount();
  // With 10 frames, value 55 gives frame 5, and 100 gives 10, which is capped at 9. The outer
  // limit keeps the result at 0 when there are no frames.
  return std::max(std::min(static_cast<Integer>(V / 100 * static_cast<Single>(a)), a - 1), 0);
}

TZSESizeLimits TZSESliderMasked::GetSizeLimits() {
  TZSESizeLimits limits = TZSECustomSlider::GetSizeLimits();
  // The maximum equals the minimum, so the knob cannot be stretched. PositionFromPoint relies on
  // an unscaled size, as it reads the mask at control coordinates.
  limits.MaxWidth = limits.MinWidth;
  limits.MaxHeight = limits.MinHeight;
  return limits;
}

void TZSESliderMasked::DrawBackground(TZSERenderBuffer* Target) {
  if (GetSkin()->IsEmpty()) return;
  Target->DrawTexture(GetClientRect(), GetSkin(), GetEnabled() ? FrameFromValue(GetDrawnPosition()) : 0, 255);
}

bool TZSESliderMasked::PositionFromPoint(Integer X, Integer Y, Single& Value) {
  TZCLSkinImage* image = GetSkin()->IsEmpty() ? nullptr : GetSkin()->GetCurrentImage();
  if (!image || !image->HasPixels()) return false;
  const TRect mask = image->GetFrameRect(GetMaskFrameIndex());
  const Integer w = mask.Width(), h = mask.Height();
  // The point is mirrored rather than the mask, whose pixels are read as stored.
  if (GetFlipHorizontally()) X = GetWidth() - 1 - X;
  if (GetFlipVertically()) Y = GetHeight() - 1 - Y;
  // Toward the centre until a fully opaque mask pixel gives the value.
  const double cx = GetWidth() / 2.0, cy = GetHeight() / 2.0;
  // The longer axis sets the count, so a step moves by at most about a pixel. The minimum of 1
  // avoids a division by zero at the centre.
  const double steps = std::max(std::max(std::abs(X - cx), std::abs(Y - cy)), 1.0);
  // The small allowance makes up for rounding in the repeated addition, so the centre itself is
  // still tried.
  for (double k = 0; k <= 1.0 + 1e-9; k += 1.0 / steps) {
    const Integer x = static_cast<Integer>(std::lround(X + (cx - X) * k));
    const Integer y = static_cast<Integer>(std::lround(Y + (cy - Y) * k));
    // Skipped rather than ended, so a drag outside the knob still finds the mask further in.
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    TZCLPixel32 p;
    // Partly transparent edge pixels are passed over, as their grey may not be a true value.
    if (!image->GetPixel(mask.Left + x, mask.Top + y, p) || p.A != 255) continue;
    // 765 is three times 255, so black gives 0, white 100 and a grey of 51 gives 20.
    const Single value = static_cast<Single>(p.R + p.G + p.B) * 100 / 765;
    // No jump across the knob's seam while dragging.
    if (GetTracking() && std::abs(value - GetTrackedPosition()) >= 50) return false;
    Value = value;
    return true;
  }
  return false;
}

// The base classes register their properties too, but only the two final controls are registered
// as classes. ControlsSlidersFinalization removes the same two, so both lists must change
// together.
void ControlsSlidersInitialization() {
  RegisterPropertiesLazily<TZSECustomSlider>();
  RegisterPropertiesLazily<TZSECustomTrackingSlider>();
  RegisterPropertiesLazily<TZSESlider>();
  RegisterPropertiesLazily<TZSESliderMasked>();
  RegisterClasses({TZSESlider::StaticClass(), TZSESliderMasked::StaticClass()});
}

void ControlsSlidersFinalization() { UnRegisterClasses({TZSESlider::StaticClass(), TZSESliderMasked::StaticClass()}); }
