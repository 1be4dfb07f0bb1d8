#include "zse/controls/ZSE.Controls.Sliders.h"

#include <algorithm>
#include <cmath>

#include "vcl/VCL.Controls.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {

const String PinAction = u"Action";

class TZSECustomSliderBindings : public TZSEBindings {
  ZCL_CLASS(TZSECustomSliderBindings, TZSEBindings)
 public:
  using TZSEBindings::TZSEBindings;
  void BeforeRefresh() override { Slider()->ReadService(false); }
  void AfterRefresh() override { Slider()->ReadService(true); }

 private:
  TZSECustomSlider* Slider() const { return static_cast<TZSECustomSlider*>(GetOwnerComponent()); }
};

}  // namespace

Single ZSESliderMap(Integer P, Integer L, Integer S) {
  const Integer d = L - S;
  if (d <= 0) return 0;
  Integer x = std::min(std::max(P, 0), L) - S / 2;
  x = std::max(x, 0);
  return static_cast<Single>(std::min(x, d)) * 100 / static_cast<Single>(d);
}

Integer ZSESliderSegmented(Integer Length, Integer Segmentation) {
  if (Segmentation <= 0 || Length <= 0) return Length;
  return Length / Segmentation * Segmentation;
}

// ---- scroll adapter ----------------------------------------------------------------------------

Single TZSEBindingActionScrollToSliderAdapter::GetPosition() {
  Integer max = 0, min = 0, page = 0, line = 0, position = 0;
  FScroll->GetScrollInfo(max, min, page, line, position);
  const Integer r = max - page;
  if (r < min) return 0;
  return static_cast<Single>(position - min) * 100 / static_cast<Single>(r - min + 1);
}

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
  Integer value = static_cast<Integer>(std::lround(min + Value / 100 * (r - min + 1)));
  FScroll->SetPosition(value);
}

// ---- slider ------------------------------------------------------------------------------------

TZSECustomSlider::TZSECustomSlider(TComponent* AOwner) : TZSEControl(AOwner) {}

void TZSECustomSlider::DeclareProperties(TClassDeclaration<TZSECustomSlider>& D) {
  using T = TZSECustomSlider;
  D.Property(u"Position", &T::GetPosition, &T::SetPosition).Stored(false);
}

TZSECustomBindings* TZSECustomSlider::CreateBindings() { return Create<TZSECustomSliderBindings>(this); }

void TZSECustomSlider::RegisterPins() {
  TZSEControl::RegisterPins();
  RegisterRepaintingActionPin();
}

void TZSECustomSlider::ReadService(bool Take) {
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
  if (FState & StatePassing) return;
  Value = Value > 0 ? std::min(Value, 100.0f) : 0.0f;
  if ((FState & StateSelf) && !(FState & StateWheel)) SnapValue(Value);
  if (!FService || Value == FService->GetPosition()) return;
  FState |= StatePassing;
  try {
    FService->SetPosition(Value);
  } catch (...) {
    FState &= ~StatePassing;
    throw;
  }
  FState &= ~StatePassing;
}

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
  if (FService && FService->GetDefaultPosition(def) && std::abs(Value - def) <= 5) Value = def;
}

String TZSECustomSlider::ValueText(Single Value) {
  IPtr<IZSEBindingServiceActionSlider> slider;
  return GetBindings()->GetService(PinAction, slider) ? slider->GetValueText(Value) : String();
}

void TZSECustomSlider::Click() {
  if (!FService) TZSEControl::Click();
}

void TZSECustomSlider::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseDown(Button, Shift, P);
  if (Button != mbLeft || Shift.Contains(ssDouble)) return;
  FTrackedPosition = GetPosition();
  Single value = 0;
  if (PositionFromPoint(P.X + FThumbOffset.X, P.Y + FThumbOffset.Y, value)) FTrackedPosition = value;
  FState |= StateTracking;
  Invalidate();
  MouseMove(Shift, P);
}

void TZSECustomSlider::MouseMove(TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseMove(Shift, P);
  if (!GetTracking()) return;
  Single value = 0;
  if (!PositionFromPoint(P.X + FThumbOffset.X, P.Y + FThumbOffset.Y, value)) return;
  FTrackedPosition = value;
  if (FService && FService->GetImmediateChanging())
    SetPositionFromMouse(FTrackedPosition);
  else
    SnapValue(FTrackedPosition);
  Invalidate();
}

void TZSECustomSlider::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSEControl::MouseUp(Button, Shift, P);
  if (Button == mbLeft && GetTracking()) {
    Single value = 0;
    if (PositionFromPoint(P.X + FThumbOffset.X, P.Y + FThumbOffset.Y, value)) {
      FTrackedPosition = value;
      SetPositionFromMouse(FTrackedPosition);
    }
  } else if (Button == mbRight) {
    Single def = 0;
    if (!HasContextMenu(1) && FService && FService->GetDefaultPosition(def)) FService->SetPosition(def);
  }
  StopTracking();
}

void TZSECustomSlider::StopTracking() {
  if (!GetTracking()) return;
  FState &= ~StateTracking;
  Invalidate();
}

void TZSECustomSlider::MouseWheel(TShiftState, bool Up) {
  if (!GetEnabled() || GetTracking() || !FService) return;
  FState |= StateSelf | StateWheel;
  SetPosition(FService->GetPosition() + FService->GetStep() * (Up ? 1 : -1));
  FState &= ~(StateSelf | StateWheel);
}

void TZSECustomSlider::TextureChanged() {
  TZSEControl::TextureChanged();
  UpdateBounds();
}

void TZSECustomSlider::DoChanged(Byte Flags) {
  if ((Flags & ZSEControlChangeEnabled) && GetTracking()) StopTracking();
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
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavMask, atavColor});
}

TZSECustomTrackingSlider::~TZSECustomTrackingSlider() { Free(FSkinThumb); }

void TZSECustomTrackingSlider::DeclareProperties(TClassDeclaration<TZSECustomTrackingSlider>& D) {
  using T = TZSECustomTrackingSlider;
  D.Property(u"AllowFading", &T::GetAllowFading, &T::SetAllowFading).Default(true);
  D.Property(u"Color", &T::GetColorResource, &T::SetColorResource);
  D.Property(u"ColorProgress", &T::GetColorProgress, &T::SetColorProgress).Default(0);
  D.Property(u"Orientation", &T::GetOrientation, &T::SetOrientation).Default(oHorizontal);
  D.Property(u"ProgressFillingMode", &T::GetProgressFillingMode, &T::SetProgressFillingMode).Default(pfmOverlay);
  D.Property(u"Segmentation", &T::GetSegmentation, &T::SetSegmentation).Default(0);
  D.Property(u"SkinThumb", &T::GetSkinThumb);
  D.Property(u"SkinThumbCenterOffset", &T::GetSkinThumbCenterOffset, &T::SetSkinThumbCenterOffset).Default(0);
}

void TZSECustomTrackingSlider::SetColorProgress(TAlphaColor Value) {
  if (Value == FColorProgress) return;
  FColorProgress = Value;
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
  if (!GetEnabled() || FSkinThumb->IsEmpty()) return 0;
  const TRect c = FSkinThumb->GetContentOffsets();
  return FOrientation == oHorizontal ? FSkinThumb->GetFrameWidth() - c.Left - c.Right
                                     : FSkinThumb->GetFrameHeight() - c.Top - c.Bottom;
}

bool TZSECustomTrackingSlider::PositionFromPoint(Integer X, Integer Y, Single& Value) {
  const TRect m = TrackMargins();
  if (FOrientation == oHorizontal)
    Value = ZSESliderMap(X - m.Left, GetWidth() - m.Left - m.Right, ThumbLength());
  else
    Value = 100 - ZSESliderMap(Y - m.Top, GetHeight() - m.Top - m.Bottom, ThumbLength());
  return true;
}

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
    const Integer end = m.Left + ZSESliderSegmented(c - m.Left, FSegmentation);
    Progress = TRect(0, 0, end, GetHeight());
    Rest = TRect(end, 0, GetWidth(), GetHeight());
  } else {
    const Integer start = GetHeight() - m.Bottom;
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
    const Integer f = (FHover & 1) && skin->GetFrameCount() >= 4 ? 2 : 0;
    if (FProgressFillingMode == pfmReplace)
      Target->DrawTextureClipped(all, skin, f, rest);
    else
      Target->DrawTexture(all, skin, f, 255);
    Target->DrawTextureClipped(all, skin, f + 1, progress);
  } else {
    if (GetColor() >> 24) Target->FillRectClipped(all, GetColor(), FProgressFillingMode == pfmReplace ? rest : all);
    if (FColorProgress >> 24) Target->FillRectClipped(all, FColorProgress, progress);
  }
}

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
    Target->DrawTexture(ThumbRect(CenterFromValue(GetPosition())), FSkinThumb, 0, 255);
    Target->DrawTexture(ThumbRect(CenterFromValue(GetTrackedPosition())), FSkinThumb, ThumbFrame(), 160);
    return;
  }
  Target->DrawTexture(ThumbRect(CenterFromValue(GetPosition())), FSkinThumb, ThumbFrame(), 255);
}

void TZSECustomTrackingSlider::MouseMove(TShiftState Shift, const TPoint& P) {
  TZSECustomSlider::MouseMove(Shift, P);
  Byte hover = PtInRect(GetClientRect(), P) ? 1 : 0;
  if (!FSkinThumb->IsEmpty() && PtInRect(ThumbRect(CenterFromValue(GetDrawnPosition())), P)) hover |= 2;
  if (hover == FHover) return;
  FHover = hover;
  Invalidate();
}

void TZSECustomTrackingSlider::MouseLeave(const TPoint& P) {
  TZSECustomSlider::MouseLeave(P);
  if (FHover == 0) return;
  FHover = 0;
  Invalidate();
}

void ControlsSlidersInitialization() {
  RegisterProperties<TZSECustomSlider>();
  RegisterProperties<TZSECustomTrackingSlider>();
  RegisterClass(TZSESlider::StaticClass());
}

void ControlsSlidersFinalization() { UnRegisterClass(TZSESlider::StaticClass()); }
