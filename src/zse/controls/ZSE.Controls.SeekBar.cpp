#include "zse/controls/ZSE.Controls.SeekBar.h"

#include <algorithm>
#include <cmath>

#include "zcl/ui/ZCL.Utils.DPIAware.h"

namespace {
const String PinSelection = u"Seleciton";

TRect Intersect(const TRect& A, const TRect& B) {
  TRect r(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom));
  return r.IsEmpty() ? TRect() : r;
}
}  // namespace

TZSESeekBar::TZSESeekBar(TComponent* AOwner)
    : TZSECustomTrackingSlider(AOwner), FSkinSelection(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSESeekBar::SelectionSkinChanged))) {
  FSkinSelection->SetSupportedValues(TZSETextureAssignedValues{atavColor});
}

TZSESeekBar::~TZSESeekBar() { Free(FSkinSelection); }

void TZSESeekBar::DeclareProperties(TClassDeclaration<TZSESeekBar>& D) {
  using T = TZSESeekBar;
  D.Property(u"ColorSelection", &T::GetColorSelection, &T::SetColorSelection).Default(0);
  D.Property(u"ColorSelectionProgress", &T::GetColorSelectionProgress, &T::SetColorSelectionProgress).Default(0);
  D.Property(u"SkinSelection", &T::GetSkinSelection);
}

void TZSESeekBar::SetColorSelection(TAlphaColor Value) {
  if (Value == FColorSelection) return;
  FColorSelection = Value;
  Invalidate();
}

void TZSESeekBar::SetColorSelectionProgress(TAlphaColor Value) {
  if (Value == FColorSelectionProgress) return;
  FColorSelectionProgress = Value;
  Invalidate();
}

void TZSESeekBar::RegisterPins() {
  TZSECustomTrackingSlider::RegisterPins();
  TZSEBindings* bindings = PinBindings();
  if (!bindings) return;
  for (const Char* pin : {u"DisplayValue1", u"DisplayValue2", u"Waveform"})
    bindings->RegisterPinHandler(pin, [this] { Invalidate(); });
  bindings->RegisterPinHandler(PinSelection, [this] {
    RecalculateSelection();
    Invalidate();
  });
}

void TZSESeekBar::RecalculateSelection() {
  FBefore = FSelection = FAfter = TRect();
  FMarkers.clear();
  FMarkerRects.clear();
  const bool horizontal = GetOrientation() == oHorizontal;
  const Integer w = GetWidth(), h = GetHeight();
  auto boundary = [&](Single Value) {
    TRect progress, rest;
    SplitAt(Value, progress, rest);
    return horizontal ? progress.Right : progress.Top;
  };
  IPtr<IZSEBindingServiceDataRange> range;
  Single start = 0, finish = 0;
  if (GetBindings()->GetService(PinSelection, range) && range->GetRange(start, finish)) {
    FSelectionStart = start;
    FSelectionEnd = finish;
    Integer cs = boundary(start), ce = boundary(finish);
    // A vertical bar grows upwards: its selection lies between the boundaries, whichever is higher.
    if (cs > ce) std::swap(cs, ce);
    if (horizontal) {
      FBefore = TRect(0, 0, cs, h);
      FSelection = TRect(cs, 0, ce, h);
      FAfter = TRect(ce, 0, w, h);
    } else {
      FBefore = TRect(0, 0, w, cs);
      FSelection = TRect(0, cs, w, ce);
      FAfter = TRect(0, ce, w, h);
    }
  }
  IPtr<IZSEBindingServiceDataMarkers> markers;
  std::vector<Single> values;
  if (GetBindings()->GetService(PinSelection, markers) && markers->GetMarkers(values)) {
    FMarkers = values;
    const Integer half = ScaleByDPI(3, GetCurrentDpi()) / 2;
    for (Single v : FMarkers) {
      const Integer c = boundary(v);
      const TRect stripe = horizontal ? TRect(c - half, 0, c + half, h) : TRect(0, c - half, w, c + half);
      const TRect inside = Intersect(stripe, GetClientRect());
      if (!inside.IsEmpty()) FMarkerRects.push_back(inside);
    }
  }
}

Integer TZSESeekBar::MarkerNear(Single Value) {
  const Integer length = GetOrientation() == oHorizontal ? GetWidth() : GetHeight();
  if (length <= 0) return -1;
  const Single tolerance = static_cast<Single>(ScaleByDPI(3, GetCurrentDpi())) * 100 / static_cast<Single>(length);
  for (size_t i = 0; i < FMarkers.size(); ++i)
    if (std::abs(FMarkers[i] - Value) < tolerance) return static_cast<Integer>(i);
  return -1;
}

void TZSESeekBar::SnapValue(Single& Value) {
  const Integer marker = FMarkerRects.empty() ? -1 : MarkerNear(Value);
  if (marker >= 0)
    Value = FMarkers[static_cast<size_t>(marker)];
  else
    TZSECustomTrackingSlider::SnapValue(Value);
}

String TZSESeekBar::ValueText(Single Value) {
  if (HasSelection() && FSelectionStart <= Value && Value <= FSelectionEnd) {
    if (GetTracking()) return TZSECustomTrackingSlider::ValueText(Value);
    IPtr<IZSEBindingServiceHint> hint;
    if (GetBindings()->GetService(PinSelection, hint)) return hint->GetHint();
  }
  const Integer marker = FMarkerRects.empty() ? -1 : MarkerNear(Value);
  IPtr<IZSEBindingServiceDataMarkers> markers;
  if (marker >= 0 && GetBindings()->GetService(PinSelection, markers)) {
    const String text = markers->GetMarkerHint(marker);
    if (!text.empty()) return text;
  }
  return TZSECustomTrackingSlider::ValueText(Value);
}

void TZSESeekBar::BoundsChanged() {
  TZSECustomTrackingSlider::BoundsChanged();
  RecalculateSelection();
}

void TZSESeekBar::DrawFrame(TZSERenderBuffer* Target, TZSETexture* X, Integer K, TAlphaColor C, const TRect& Clip,
                            bool Hot) {
  if (Clip.IsEmpty()) return;
  if (!X->IsEmpty()) {
    if (Hot && (FHover & 1) && X->GetFrameCount() >= 4) K += 2;
    Target->DrawTextureClipped(GetClientRect(), X, K, Clip);
  } else if (C >> 24) {
    Target->FillRectClipped(GetClientRect(), C, Clip);
  }
}

void TZSESeekBar::PaintPart(TZSERenderBuffer* Target, const TRect& Part, TZSETexture* X, TAlphaColor C, TAlphaColor P,
                            const TRect& Progress, const TRect& Rest) {
  if (Part.IsEmpty()) return;
  DrawFrame(Target, X, 0, C, GetProgressFillingMode() == pfmReplace ? Intersect(Part, Rest) : Part, true);
  DrawFrame(Target, X, 1, P, Intersect(Part, Progress), true);
}

void TZSESeekBar::DrawBackground(TZSERenderBuffer* Target) {
  const TRect all = GetClientRect();
  if (!GetEnabled()) {
    DrawFrame(Target, GetSkin(), 0, GetColor(), all, false);
    return;
  }
  TRect progress, rest;
  SplitAt(GetDrawnPosition(), progress, rest);
  if (HasSelection()) {
    PaintPart(Target, FBefore, GetSkin(), GetColor(), GetColorProgress(), progress, rest);
    if (GetProgressFillingMode() == pfmOverlay) DrawFrame(Target, GetSkin(), 0, GetColor(), FSelection, true);
    PaintPart(Target, FSelection, FSkinSelection, FColorSelection, FColorSelectionProgress, progress, rest);
    PaintPart(Target, FAfter, GetSkin(), GetColor(), GetColorProgress(), progress, rest);
  } else {
    PaintPart(Target, all, GetSkin(), GetColor(), GetColorProgress(), progress, rest);
  }
  for (const TRect& marker : FMarkerRects) {
    DrawFrame(Target, FSkinSelection, 0, FColorSelection, Intersect(marker, rest), false);
    DrawFrame(Target, FSkinSelection, 1, FColorSelectionProgress, Intersect(marker, progress), false);
  }
}

void ControlsSeekBarInitialization() {
  RegisterProperties<TZSESeekBar>();
  RegisterClass(TZSESeekBar::StaticClass());
}

void ControlsSeekBarFinalization() { UnRegisterClass(TZSESeekBar::StaticClass()); }
