/*
 * Paints and reads out a slider track that is divided twice: by the drawn position into progress
 * and rest, and by a bound range into the parts before, inside and after the selection. Pin
 * handlers, option changes and BoundsChanged refresh cached label boxes, selection parts and
 * marker stripes, and DrawBackground paints from those caches. The waveform is the exception: it
 * is only dropped on a change and fetched again by the next paint that needs it. Snapping and the
 * value text use the same cached markers and range, so they agree with what is drawn.
 */
#include "zse/controls/ZSE.Controls.SeekBar.h"

#include <algorithm>
#include <cmath>

#include "zse/controls/ZSE.Controls.TextDisplays.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.Resources.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.RenderBuffer.h"

namespace {
// Handler registration and the service lookups for range, markers and hints share this constant,
// so they cannot drift apart. Changing its text would cut the bar off from skins that link the pin
// by this name.
const String PinSelection = u"Seleciton";

// Rectangles that do not meet would give an inverted result, for example Left 30 and Right 20 for
// spans 10 to 20 and 30 to 40. That becomes a default TRect, so callers need only test IsEmpty.
TRect Intersect(const TRect& A, const TRect& B) {
  TRect r(std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right), std::min(A.Bottom, B.Bottom));
  return r.IsEmpty() ? TRect() : r;
}
}  // namespace

bool ZSEIsStaticLabelTemplate(const String& Template) { return ZSEIsStaticTemplate(Template); }

// Each hole is cut out of the pieces left by the holes before it, so holes may overlap and the
// pieces of one rectangle never do. A hole (3,3,6,6) in (0,0,10,10) leaves (0,0,10,3),
// (0,6,10,10), (0,3,3,6) and (6,3,10,6).
std::vector<TRect> ZSESubtractRects(const std::vector<TRect>& Rects, const std::vector<TRect>& Holes,
                                    const TRect* Limit) {
  std::vector<TRect> pieces;
  for (const TRect& r : Rects) {
    const TRect start = Limit ? Intersect(r, *Limit) : r;
    if (!start.IsEmpty()) pieces.push_back(start);
  }
  for (const TRect& hole : Holes) {
    if (hole.IsEmpty()) continue;
    std::vector<TRect> next;
    for (const TRect& p : pieces) {
      const TRect cut = Intersect(p, hole);
      if (cut.IsEmpty()) {
        next.push_back(p);
        continue;
      }
      // Up to four pieces around the cut: above, below, left and right of it.
      for (const TRect& part : {TRect(p.Left, p.Top, p.Right, cut.Top), TRect(p.Left, cut.Bottom, p.Right, p.Bottom),
                                TRect(p.Left, cut.Top, cut.Left, cut.Bottom), TRect(cut.Right, cut.Top, p.Right, cut.Bottom)})
        if (!part.IsEmpty()) next.push_back(part);
    }
    pieces.swap(next);
  }
  return pieces;
}

namespace {
// Both 0 and claDefault mean that no colour was chosen. The test is on the whole value, whereas
// DrawFrame looks at the alpha byte alone.
bool IsColorSet(TAlphaColor C) { return C != 0 && C != claDefault; }
// Added on every side of a label, so a text of 40 by 12 pixels keeps a box of 46 by 18 clear of
// the wave.
constexpr Integer OverlayMargin = 3;
}  // namespace

// ---- text labels -------------------------------------------------------------------------------

TZSESliderTextLabels::TZSESliderTextLabels(TObject* AOwner, TZSEOptionsChangeEvent AOnChange)
    : TZSEFonts(AOwner, AOnChange),
      FOffsets(Create<TZCLRect>(TNotifyEvent(this, &TZSESliderTextLabels::PartChanged))),
      FOverlayColor(Create<TZCLResourceColor>(this)) {
  // Zero counts as unset in IsColorSet, so by default no overlay is painted and the wave is cut
  // around the labels instead.
  FOverlayColor->SetValue(0);
}

TZSESliderTextLabels::~TZSESliderTextLabels() {
  Free(FOffsets);
  Free(FOverlayColor);
}

void TZSESliderTextLabels::DeclareProperties(TClassDeclaration<TZSESliderTextLabels>& D) {
  using T = TZSESliderTextLabels;
  D.Property(u"Font", 0, &T::GetFontAt, &T::SetFontAt);
  D.Property(u"FontProgress", 1, &T::GetFontAt, &T::SetFontAt);
  D.Property(u"Offsets", &T::GetOffsets, &T::SetOffsets);
  D.Property(u"OverlayColor", &T::GetOverlayColor, &T::SetOverlayColor);
  D.Property(u"Template1", &T::GetTemplate1, &T::SetTemplate1).Default(String());
  D.Property(u"Template2", &T::GetTemplate2, &T::SetTemplate2).Default(String());
}

// The base copy runs first and for any source, so a plain TZSEFonts can still supply the fonts.
// The static flags are not copied but worked out again by SetTemplate.
void TZSESliderTextLabels::Assign(TPersistent* Source) {
  TZSEFonts::Assign(Source);
  if (auto* source = dynamic_cast<TZSESliderTextLabels*>(Source)) {
    FOffsets->Assign(source->FOffsets);
    FOverlayColor->Assign(source->FOverlayColor);
    SetTemplate(0, source->FTemplates[0]);
    SetTemplate(1, source->FTemplates[1]);
  }
}

// The static flag is derived only here, so every write to FTemplates has to pass through this
// method or IsStatic would describe the old text. An equal value returns early and raises no
// change event.
void TZSESliderTextLabels::SetTemplate(Integer Index, const String& Value) {
  if (Value == FTemplates[Index]) return;
  FTemplates[Index] = Value;
  FStatic[Index] = ZSEIsStaticLabelTemplate(Value);
  Changed();
}

// ---- waveform options --------------------------------------------------------------------------

TZSESliderWaveform::TZSESliderWaveform(TObject* AOwner, TZSEOptionsChangeEvent AOnChange)
    : TZSEOptionsPersistent(AOwner, AOnChange),
      FOffsets(Create<TZCLRect>(TNotifyEvent(this, &TZSESliderWaveform::PartChanged))) {
  for (TZCLResourceColor*& color : FColors) {
    color = Create<TZCLResourceColor>(this);
    // All four colours start as opaque white, so a waveform shows as soon as its pin delivers
    // data, even if the skin sets no colour.
    color->SetValue(0xFFFFFFFF);
  }
}

TZSESliderWaveform::~TZSESliderWaveform() {
  for (TZCLResourceColor* color : FColors) Free(color);
  Free(FOffsets);
}

void TZSESliderWaveform::DeclareProperties(TClassDeclaration<TZSESliderWaveform>& D) {
  using T = TZSESliderWaveform;
  D.Property(u"Color", 0, &T::GetColorAt, &T::SetColorAt);
  D.Property(u"ColorProgress", 1, &T::GetColorAt, &T::SetColorAt);
  D.Property(u"ColorSelection", 2, &T::GetColorAt, &T::SetColorAt);
  D.Property(u"ColorSelectionProgress", 3, &T::GetColorAt, &T::SetColorAt);
  D.Property(u"Offsets", &T::GetOffsets, &T::SetOffsets);
}

// A source of another type is left to the base class. For a matching one the base is not called,
// so Changed has to be raised here after the copy.
void TZSESliderWaveform::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TZSESliderWaveform*>(Source);
  if (!source) {
    TZSEOptionsPersistent::Assign(Source);
    return;
  }
  FOffsets->Assign(source->FOffsets);
  for (Integer i = 3; i >= 0; --i) FColors[i]->Assign(source->FColors[i]);
  Changed();
}

// ---- seek bar ----------------------------------------------------------------------------------

TZSESeekBar::TZSESeekBar(TComponent* AOwner)
    : TZSECustomTrackingSlider(AOwner), FSkinSelection(Create<TZSETexture>(this, TZSETextureChangeEvent(this, &TZSESeekBar::SelectionSkinChanged))) {
  FSkinSelection->SetSupportedValues(TZSETextureAssignedValues{atavColor});
  // With both colours at 0 the alpha test in DrawFrame fails, so a selection without a texture or
  // colour paints no fill of its own.
  for (TZCLResourceColor** color : {&FColorSelection, &FColorSelectionProgress}) {
    *color = Create<TZCLResourceColor>(this);
    (*color)->SetValue(0);
  }
  FTextLabels = Create<TZSESliderTextLabels>(this, TZSEOptionsChangeEvent(this, &TZSESeekBar::LabelsChanged));
  FWaveform = Create<TZSESliderWaveform>(this, TZSEOptionsChangeEvent(this, &TZSESeekBar::OptionsChanged));
}

TZSESeekBar::~TZSESeekBar() {
  DropWaveRegion();
  Free(FWaveform);
  Free(FTextLabels);
  Free(FSkinSelection);
  Free(FColorSelectionProgress);
  Free(FColorSelection);
}

// The cached region was requested for an area that depends on the waveform offsets, so it cannot
// be kept when the options change. A change of colour alone drops it too, since the event does not
// tell which option changed.
void TZSESeekBar::OptionsChanged(TZSEOptionsPersistent*) {
  DropWaveRegion();
  Invalidate();
}

void TZSESeekBar::LabelsChanged(TZSEOptionsPersistent*) {
  RecalculateLabels();
  Invalidate();
}

// The flag is reset together with the pointer because a null region is also a valid outcome of
// reading. Without the flag, a bar with no waveform would ask the service again at every paint.
void TZSESeekBar::DropWaveRegion() {
  FreeAndNil(FWaveRegion);
  FWaveRegionRead = false;
}

void TZSESeekBar::RecalculateLabels() {
  if (!FTextLabels) return;  // still being made
  const TRect m = TrackMargins();
  const TRect o = FTextLabels->GetOffsets()->GetValue();
  // The label area is the control less the track margins and the label offsets. With a width of
  // 300, margins of 10 and offsets of 5 it runs from 15 to 285, so a second label 40 wide starts
  // at 245.
  const TRect area(m.Left + o.Left, m.Top + o.Top, GetWidth() - m.Right - o.Right, GetHeight() - m.Bottom - o.Bottom);
  TZSEFont* font = FTextLabels->GetFont(0);
  const bool shown = IsColorSet(font->GetColor());
  for (Integer i = 0; i < 2; ++i) {
    const String& t = FTextLabels->GetTemplate(i);
    const String pin = i == 0 ? u"DisplayValue1" : u"DisplayValue2";
    // A static template is shown as written, any other is formatted by the pin's binding; both
    // then go through localisation.
    FLabelTexts[i] = LocalizeSkinText(FTextLabels->IsStatic(i) ? t : GetBindings()->GetDataAsText(pin, t));
    // Emptied before the checks, so a hidden or blank label leaves an empty box, which
    // DrawWaveAndLabels takes as nothing to draw.
    FLabelRects[i] = TRect();
    if (!shown || FLabelTexts[i].empty()) continue;
    const TSize size = MeasureText(font, FLabelTexts[i]);
    TPoint at;
    if (GetOrientation() == oHorizontal)
      at = TPoint(i == 0 ? area.Left : area.Right - size.cx, area.Top + (area.Height() - size.cy) / 2);
    else
      at = TPoint(area.Left + (area.Width() - size.cx) / 2, i == 0 ? area.Top : area.Bottom - size.cy);
    FLabelRects[i] = TRect(at.X, at.Y, at.X + size.cx, at.Y + size.cy);
  }
}

void TZSESeekBar::DrawWaveAndLabels(TZSERenderBuffer* Target, Integer Wave, Integer LabelFont, const TRect* Limit) {
  if (!FTextLabels || !FWaveform) return;
  const bool labels = !FLabelRects[0].IsEmpty() || !FLabelRects[1].IsEmpty();
  std::vector<TRect> boxes;
  for (const TRect& r : FLabelRects)
    if (!r.IsEmpty()) boxes.push_back(TRect(r.Left - OverlayMargin, r.Top - OverlayMargin, r.Right + OverlayMargin, r.Bottom + OverlayMargin));
  const TAlphaColor overlay = FTextLabels->GetOverlayColor()->GetValue();
  const TAlphaColor wave = FWaveform->GetColorAt(Wave)->GetValue();
  if (IsColorSet(wave)) {
    const TRect o = FWaveform->GetOffsets()->GetValue();
    const TRect area(o.Left, o.Top, GetWidth() - o.Right, GetHeight() - o.Bottom);
    if (!FWaveRegionRead) {
      // Set before the lookup, so a failed or empty read is remembered as well and is not repeated
      // until DropWaveRegion.
      FWaveRegionRead = true;
      IPtr<IZSEBindingServiceDataRegion> service;
      if (!area.IsEmpty() && GetBindings()->GetService(u"Waveform", service))
        FWaveRegion = dynamic_cast<TZCLRegionData*>(service->GetData(area, GetOrientation() == oVertical ? 1 : 0));
    }
    if (FWaveRegion && FWaveRegion->GetCount() > 0) {
      // The wave is cut into pieces when it is limited to a marker or when labels have no overlay
      // to cover it. Otherwise the region is drawn in one call, and an overlay, if set, is painted
      // over it afterwards.
      if (Limit || (!IsColorSet(overlay) && labels)) {
        const TRect* rects = FWaveRegion->GetRects();
        // The label boxes stay clear of the wave in both passes, painted with an overlay or not.
        const std::vector<TRect> pieces =
            ZSESubtractRects(std::vector<TRect>(rects, rects + FWaveRegion->GetCount()), boxes, Limit);
        for (const TRect& piece : pieces) Target->FillRect(piece, wave);
      } else {
        Target->FillRegionData(area, FWaveRegion, wave, nullptr, 0);
      }
    }
  }
  // A call with a limit only restores the wave inside a marker stripe, so overlay and texts are
  // left to the unlimited calls.
  if (Limit || !labels) return;
  if (IsColorSet(overlay))
    for (const TRect& box : boxes) Target->FillRect(box, overlay);
  // Only the colour comes from LabelFont. The font itself is the one with index 0, which
  // RecalculateLabels measured with, so the text fits its box and keeps its place in both passes.
  TZSEFont* font = FTextLabels->GetFont(LabelFont);
  for (Integer i = 0; i < 2; ++i)
    if (!FLabelRects[i].IsEmpty())
      Target->DrawText(FLabelRects[i], FLabelTexts[i], GetTempFont(FTextLabels->GetFont(0), font->GetColor()),
                       taLeftJustify, taAlignTop, false);
}

void TZSESeekBar::DeclareProperties(TClassDeclaration<TZSESeekBar>& D) {
  using T = TZSESeekBar;
  D.Property(u"ColorSelection", &T::GetColorSelectionResource, &T::SetColorSelectionResource);
  D.Property(u"ColorSelectionProgress", &T::GetColorSelectionProgressResource, &T::SetColorSelectionProgressResource);
  D.Property(u"SkinSelection", &T::GetSkinSelection);
  D.Property(u"TextLabels", &T::GetTextLabels, &T::SetTextLabels);
  D.Property(u"Waveform", &T::GetWaveform, &T::SetWaveform);
}

void TZSESeekBar::SetColorSelection(TAlphaColor Value) {
  if (Value == FColorSelection->GetValue()) return;
  FColorSelection->SetValue(Value);
  Invalidate();
}

void TZSESeekBar::SetColorSelectionResource(TZCLResourceColor* Value) {
  FColorSelection->Assign(Value);
  Invalidate();
}

void TZSESeekBar::SetColorSelectionProgress(TAlphaColor Value) {
  if (Value == FColorSelectionProgress->GetValue()) return;
  FColorSelectionProgress->SetValue(Value);
  Invalidate();
}

void TZSESeekBar::SetColorSelectionProgressResource(TZCLResourceColor* Value) {
  FColorSelectionProgress->Assign(Value);
  Invalidate();
}

// Each handler refreshes only the cache its pin feeds and then repaints. The lambdas capture
// nothing and cast the owner they are given, so these bindings must belong to a TZSESeekBar.
void TZSESeekBar::RegisterPins() {
  TZSECustomTrackingSlider::RegisterPins();
  TZSEBindings* bindings = PinBindings();
  if (!bindings) return;
  for (const Char* pin : {u"DisplayValue1", u"DisplayValue2"})
    bindings->RegisterPinHandler(pin, [](TComponent* Owner) {
      auto* bar = static_cast<TZSESeekBar*>(Owner);
      bar->RecalculateLabels();
      bar->Invalidate();
    });
  bindings->RegisterPinHandler(u"Waveform", [](TComponent* Owner) {
    auto* bar = static_cast<TZSESeekBar*>(Owner);
    bar->DropWaveRegion();
    bar->Invalidate();
  });
  bindings->RegisterPinHandler(PinSelection, [](TComponent* Owner) {
    auto* bar = static_cast<TZSESeekBar*>(Owner);
    bar->RecalculateSelection();
    bar->Invalidate();
  });
}

void TZSESeekBar::RecalculateSelection() {
  // Everything drawn is cleared first, so a service that is absent or fails leaves no selection
  // and no markers. FSelectionStart and FSelectionEnd keep their last values, which is why
  // ValueText asks HasSelection before using them.
  FBefore = FSelection = FAfter = TRect();
  FMarkers.clear();
  FMarkerRects.clear();
  const bool horizontal = GetOrientation() == oHorizontal;
  const Integer w = GetWidth(), h = GetHeight();
  // Takes the pixel from SplitAt, the same split that DrawBackground uses for the position, so the
  // edges of selection and progress meet exactly at equal values.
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
    // In a vertical bar a start at pixel 160 and an end at 80 are swapped to give a selection from
    // 80 to 160. FBefore is then the part above it, although it lies after the range in value.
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
    // Integer halves: a scaled size of 3 gives 1, so the stripe runs from c - 1 to c + 1 and is 2
    // pixels wide.
    const Integer half = ScaleByDPI(3, GetCurrentDpi()) / 2;
    for (Single v : FMarkers) {
      const Integer c = boundary(v);
      const TRect stripe = horizontal ? TRect(c - half, 0, c + half, h) : TRect(0, c - half, w, c + half);
      const TRect inside = Intersect(stripe, GetClientRect());
      // A marker wholly outside the client area gets no stripe, so the indexes of FMarkerRects
      // need not match those of FMarkers. MarkerNear returns an index into FMarkers.
      if (!inside.IsEmpty()) FMarkerRects.push_back(inside);
    }
  }
}

Integer TZSESeekBar::MarkerNear(Single Value) {
  const Integer length = GetOrientation() == oHorizontal ? GetWidth() : GetHeight();
  if (length <= 0) return -1;
  // Turns the pixel distance into the slider's scale, taking the length as 100. At a length of
  // 300, 3 pixels make 1.0, so a marker at 50 catches values above 49 and below 51. The length
  // check before it prevents a division by zero.
  const Single tolerance = static_cast<Single>(ScaleByDPI(3, GetCurrentDpi())) * 100 / static_cast<Single>(length);
  for (size_t i = 0; i < FMarkers.size(); ++i)
    if (std::abs(FMarkers[i] - Value) < tolerance) return static_cast<Integer>(i);
  return -1;
}

void TZSESeekBar::SnapValue(Single& Value) {
  // Markers attract a value only while at least one stripe is visible; otherwise, or with no
  // marker close enough, the base slider decides.
  const Integer marker = FMarkerRects.empty() ? -1 : MarkerNear(Value);
  if (marker >= 0)
    Value = FMarkers[static_cast<size_t>(marker)];
  else
    TZSECustomTrackingSlider::SnapValue(Value);
}

bool TZSESeekBar::HasHotFrames() {
  // Four frames are the number from which DrawFrame switches to the hover pair, so a selection
  // skin with them counts even if the main skin has none.
  return TZSECustomTrackingSlider::HasHotFrames() || FSkinSelection->GetFrameCount() >= 4;
}

String TZSESeekBar::ValueText(Single Value) {
  // Inside the selection the range's hint comes first, but during tracking the plain value is
  // returned at once, ahead of marker hints too. An empty hint falls through to the marker and
  // then to the base text.
  if (HasSelection() && FSelectionStart <= Value && Value <= FSelectionEnd) {
    if (GetTracking()) return TZSECustomTrackingSlider::ValueText(Value);
    IPtr<IZSEBindingServiceHint> hint;
    if (GetBindings()->GetService(PinSelection, hint)) {
      const String text = hint->GetHint();
      if (!text.empty()) return text;
    }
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
  // The wave region, label boxes and selection parts are all in pixels of the old size, so each
  // has to be renewed here.
  DropWaveRegion();
  RecalculateLabels();
  RecalculateSelection();
}

void TZSESeekBar::DrawFrame(TZSERenderBuffer* Target, TZSETexture* X, Integer K, TAlphaColor C, const TRect& Clip,
                            bool Hot) {
  if (Clip.IsEmpty()) return;
  if (!X->IsEmpty()) {
    // Frames 0 and 1 are rest and progress, and 2 and 3 are the same two under the pointer, hence
    // the step of 2.
    if (Hot && (FHover & 1) && X->GetFrameCount() >= 4) K += 2;
    // The texture is laid out over the whole control and only clipped to the part, so neighbouring
    // parts join into one continuous picture.
    Target->DrawTextureClipped(GetClientRect(), X, K, Clip);
  } else if (C >> 24) {
    Target->FillRectClipped(GetClientRect(), C, Clip);
  }
}

void TZSESeekBar::PaintPart(TZSERenderBuffer* Target, const TRect& Part, TZSETexture* X, TAlphaColor C, TAlphaColor P,
                            Integer Wave, const TRect& Progress, const TRect& Rest) {
  if (Part.IsEmpty()) return;
  // In replace mode the rest frame stays out of the progress area. In the other modes it fills the
  // whole part and the progress frame is drawn on top of it.
  DrawFrame(Target, X, 0, C, GetProgressFillingMode() == pfmReplace ? Intersect(Part, Rest) : Part, true);
  TZSERenderBufferClipState state;
  // Wave and labels are drawn once per side of the position, each time clipped, so a letter
  // crossed by the position changes colour in the middle. ClipPop belongs only to a push that
  // returned true.
  if (Target->ClipPush(Intersect(Part, Rest), state)) {
    DrawWaveAndLabels(Target, Wave, 0, nullptr);
    Target->ClipPop(state);
  }
  DrawFrame(Target, X, 1, P, Intersect(Part, Progress), true);
  if (Target->ClipPush(Intersect(Part, Progress), state)) {
    // The progress colour directly follows the rest colour, so Wave must be 0 or 2 here.
    DrawWaveAndLabels(Target, Wave + 1, 1, nullptr);
    Target->ClipPop(state);
  }
}

void TZSESeekBar::DrawBackground(TZSERenderBuffer* Target) {
  const TRect all = GetClientRect();
  // A disabled bar shows only the rest frame, without progress, selection, markers, wave or
  // labels.
  if (!GetEnabled()) {
    DrawFrame(Target, GetSkin(), 0, GetColor(), all, false);
    return;
  }
  TRect progress, rest;
  SplitAt(GetDrawnPosition(), progress, rest);
  if (HasSelection()) {
    PaintPart(Target, FBefore, GetSkin(), GetColor(), GetColorProgress(), 0, progress, rest);
    // In overlay mode the normal skin goes under the selection first, so it shows through wherever
    // the selection skin is transparent.
    if (GetProgressFillingMode() == pfmOverlay) DrawFrame(Target, GetSkin(), 0, GetColor(), FSelection, true);
    PaintPart(Target, FSelection, FSkinSelection, FColorSelection->GetValue(), FColorSelectionProgress->GetValue(), 2,
              progress, rest);
    PaintPart(Target, FAfter, GetSkin(), GetColor(), GetColorProgress(), 0, progress, rest);
  } else {
    PaintPart(Target, all, GetSkin(), GetColor(), GetColorProgress(), 0, progress, rest);
  }
  // Markers come last so that they lie over the parts. Their fill can cover the wave, which is
  // therefore redrawn inside each stripe, in colour 2 on the rest side and 3 on the progress side.
  for (const TRect& marker : FMarkerRects) {
    const TRect r = Intersect(marker, rest), p = Intersect(marker, progress);
    DrawFrame(Target, FSkinSelection, 0, FColorSelection->GetValue(), r, false);
    if (!r.IsEmpty()) DrawWaveAndLabels(Target, 2, 0, &r);
    DrawFrame(Target, FSkinSelection, 1, FColorSelectionProgress->GetValue(), p, false);
    if (!p.IsEmpty()) DrawWaveAndLabels(Target, 3, 1, &p);
  }
}

void ControlsSeekBarInitialization() {
  // All three types declare properties, but only the seek bar is registered as a class, and the
  // finalization takes back just that registration.
  RegisterPropertiesLazily<TZSESliderTextLabels>();
  RegisterPropertiesLazily<TZSESliderWaveform>();
  RegisterPropertiesLazily<TZSESeekBar>();
  RegisterClass(TZSESeekBar::StaticClass());
}

void ControlsSeekBarFinalization() { UnRegisterClass(TZSESeekBar::StaticClass()); }
