/*
 * Lays out, draws and operates a slider that picks a value between a minimum and a maximum. Each
 * option object passes its changes to the control's OptionsChanged, which has the view info
 * recompute its rectangles; Paint draws from those rectangles and mouse input is turned back into
 * values through them. One view info class exists per orientation, sharing its maths through
 * "along" and "across" helpers. The position changes through SetPositionCore, which validates,
 * notifies and recalculates. During a drag without immediate updates the new value waits in
 * FDragValue until EndDrag. Geometry needs the style, so nothing is calculated before
 * AfterConstruction.
 */
#include "zcl/ui/controls/ZCL.UI.Controls.Slider.h"

#include <algorithm>
#include <cmath>

#include "os/OS.Text.h"
#include "rtl/RTL.Format.h"
#include "rtl/RTL.Numbers.h"
#include "vcl/VCL.Forms.h"
#include "zcl/base/ZCL.Timers.h"
#include "zcl/graphics/ZCL.Graphics.Canvas.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/ZCL.Utils.Desktop.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"

// ---- options ------------------------------------------------------------------------------------

void TZCLSliderOptions::DeclareProperties(TClassDeclaration<TZCLSliderOptions>& D) {
  using C = TZCLSliderOptions;
  // A property equal to its declared default is left out when the component is written, so the
  // values here have to stay equal to the fields' initial ones.
  D.Property(u"ImmediateUpdate", &C::GetImmediateUpdate, &C::SetImmediateUpdate).Default(true);
  D.Property(u"MagnetToDefaultValue", &C::GetMagnetToDefaultValue, &C::SetMagnetToDefaultValue).Default(false);
  D.Property(u"MarkSize", &C::GetMarkSize, &C::SetMarkSize).Default(3);
  D.Property(u"MarkVisible", &C::GetMarkVisible, &C::SetMarkVisible).Default(true);
  D.Property(u"TrackAreaOffset", &C::GetTrackAreaOffset, &C::SetTrackAreaOffset).Default(5);
}

// Sizes outside 1..5 are pulled to the nearer end. While the marks are hidden the size takes no
// room, so a change then needs no new layout.
void TZCLSliderOptions::SetMarkSize(Integer Value) {
  Value = EnsureRange(Value, 1, 5);
  if (FMarkSize == Value) return;
  FMarkSize = Value;
  if (FMarkVisible) Changed(SliderChangeLayout);
}

// A null source or one of another class goes to the inherited assignment. Visibility is copied
// before the mark size, so SetMarkSize judges the need for a layout by the new visibility.
void TZCLSliderOptions::DoAssign(TPersistent* Source) {
  auto* s = dynamic_cast<TZCLSliderOptions*>(Source);
  if (!s) return inherited::DoAssign(Source);
  SetImmediateUpdate(s->FImmediateUpdate);
  SetMagnetToDefaultValue(s->FMagnetToDefaultValue);
  SetMarkVisible(s->FMarkVisible);
  SetMarkSize(s->FMarkSize);
  SetTrackAreaOffset(s->FTrackAreaOffset);
}

// The control drops changes that arrive before it has both a view info and a style, so options may
// be set early in its life.
void TZCLSliderOptions::DoChanged(TZCLPersistentChanges Changes) {
  if (FOwner) FOwner->OptionsChanged(Changes);
}

void TZCLSliderOptionsLabels::DeclareProperties(TClassDeclaration<TZCLSliderOptionsLabels>& D) {
  using C = TZCLSliderOptionsLabels;
  D.Property(u"CurrentValue", CurrentValueIndex, &C::GetText, &C::SetText).Default(u"");
  D.Property(u"CurrentValueWidth", CurrentValueIndex, &C::GetWidth, &C::SetWidth).Default(0);
  D.Property(u"Layout", &C::GetLayout, &C::SetLayout).Default(sllAroundEdges);
  D.Property(u"MaxValue", MaxValueIndex, &C::GetText, &C::SetText).Default(u"");
  D.Property(u"MaxValueWidth", MaxValueIndex, &C::GetWidth, &C::SetWidth).Default(0);
  D.Property(u"MinValue", MinValueIndex, &C::GetText, &C::SetText).Default(u"");
  D.Property(u"MinValueWidth", MinValueIndex, &C::GetWidth, &C::SetWidth).Default(0);
}

// A current value text with a percent sign is a format string for the value; without one it is
// shown as it stands. The flag has to be updated before Changed, because the layout that follows
// reads it.
void TZCLSliderOptionsLabels::SetText(Integer Index, const String& Value) {
  if (FTexts[size_t(Index)] == Value) return;
  FTexts[size_t(Index)] = Value;
  if (Index == CurrentValueIndex) FCurrentValueIsFormat = Value.find(u'%') != String::npos;
  Changed(SliderChangeLabels);
}

// Zero, which negative widths become, means that the label is measured from its text.
void TZCLSliderOptionsLabels::SetWidth(Integer Index, Integer Value) {
  SetIntegerField(FWidths[size_t(Index)], std::max(Value, 0), SliderChangeLabels);
}

void TZCLSliderOptionsLabels::SetLayout(TZCLSliderLabelsLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Changed(SliderChangeLabels);
}

void TZCLSliderOptionsLabels::DoAssign(TPersistent* Source) {
  auto* s = dynamic_cast<TZCLSliderOptionsLabels*>(Source);
  if (!s) return inherited::DoAssign(Source);
  // The index runs over the three labels; text and width of a label share one index.
  for (Integer i = 0; i < 3; ++i) {
    SetText(i, s->FTexts[size_t(i)]);
    SetWidth(i, s->FWidths[size_t(i)]);
  }
  SetLayout(s->FLayout);
}

void TZCLSliderOptionsLabels::DoChanged(TZCLPersistentChanges Changes) {
  if (FOwner) FOwner->OptionsChanged(Changes);
}

void TZCLSliderOptionsValue::DeclareProperties(TClassDeclaration<TZCLSliderOptionsValue>& D) {
  using C = TZCLSliderOptionsValue;
  // No implicit default: a float's would be 0, and a default of exactly 0 in range would then
  // never be written and read back as -1.
  D.Property(u"Default", &C::GetDefault, &C::SetDefault).Stored(&C::IsDefaultStored).NoDefault();
  D.Property(u"Max", &C::GetMax, &C::SetMax).Stored(&C::IsMaxStored);
  D.Property(u"Min", &C::GetMin, &C::SetMin).Stored(&C::IsMinStored);
  D.Property(u"Page", &C::GetPage, &C::SetPage).Stored(&C::IsPageStored);
  D.Property(u"Paginate", &C::GetPaginate, &C::SetPaginate).Default(false);
  D.Property(u"Reverse", &C::GetReverse, &C::SetReverse).Default(false);
  D.Property(u"SmallChange", &C::GetSmallChange, &C::SetSmallChange).Stored(&C::IsSmallChangeStored);
}

// Max stays at least 1 above Min: with Min 0, asking for -5 gives 1. Because each limit is held by
// the other, moving a range of 0..100 to 200..300 needs Max set first; Min first would stop at 99.
void TZCLSliderOptionsValue::SetMax(Single Value) {
  Value = std::max(Value, FMin + 1);
  if (FMax == Value) return;
  FMax = Value;
  if (FOwner) FOwner->ValueRangeChanged();
  Changed(SliderChangeLayout);
}

// The counterpart of SetMax: with Max 100, asking for 150 gives 99.
void TZCLSliderOptionsValue::SetMin(Single Value) {
  Value = std::min(Value, FMax - 1);
  if (FMin == Value) return;
  FMin = Value;
  if (FOwner) FOwner->ValueRangeChanged();
  Changed(SliderChangeLayout);
}

// With Paginate the value goes to the nearest whole number of pages above Min. Clamping comes last
// because that page may lie past Max: in 0..100 with a page of 60, 100 rounds to 2 pages, 120, and
// is brought back to 100.
Single TZCLSliderOptionsValue::Validate(Single Value) const {
  if (FPaginate) Value = Single(std::nearbyint((Value - FMin) / FPage)) * FPage + FMin;
  return std::min(std::max(Value, FMin), FMax);
}

void TZCLSliderOptionsValue::DoAssign(TPersistent* Source) {
  auto* s = dynamic_cast<TZCLSliderOptionsValue*>(Source);
  if (!s) return inherited::DoAssign(Source);
  SetDefault(s->FDefault);
  // Widen first so that neither limit is clamped by the other's old value.
  FMin = std::min(FMin, s->FMin);
  FMax = std::max(FMax, s->FMax);
  // Going from 0..10 to 20..30, the range is 0..30 by now, so Min can reach 20 without being held
  // at 9.
  SetMin(s->FMin);
  SetMax(s->FMax);
  SetPage(s->FPage);
  SetPaginate(s->FPaginate);
  SetReverse(s->FReverse);
  SetSmallChange(s->FSmallChange);
  // The widening wrote the fields directly, so a setter that finds its limit already in place
  // returns without reporting. This call makes the layout follow in that case too.
  Changed(SliderChangeLayout);
}

void TZCLSliderOptionsValue::DoChanged(TZCLPersistentChanges Changes) {
  if (FOwner) FOwner->OptionsChanged(Changes);
}

// ---- style --------------------------------------------------------------------------------------

void TZCLStyleSlider::DeclareProperties(TClassDeclaration<TZCLStyleSlider>& D) {
  // The numbers are slots in the base style's colour and texture lists. InitializeResources fills
  // the same slots, so the two lists have to be changed together.
  D.Property(u"ColorMark", 6, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorMarkDisabled", 7, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorRangeLabel", 8, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"ColorDefaultValue", 9, &TZCLStyle::GetColor, &TZCLStyle::SetColor);
  D.Property(u"Texture", 0, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
  D.Property(u"TextureThumb", 1, &TZCLStyle::GetTexture, &TZCLStyle::SetTexture);
}

void TZCLStyleSlider::InitializeResources() {
  inherited::InitializeResources();
  GetColor(6)->InitializeAsRef(u"Slider.Colors.Mark", true);
  GetColor(7)->InitializeAsRef(u"Slider.Colors.MarkDisabled", true);
  GetColor(8)->InitializeAsRef(u"Common.Colors.TextDisabled", false);
  GetColor(9)->InitializeAsRef(u"Slider.Colors.DefaultValue", true);
  TZCLStyle::GetTexture(0)->InitializeDefault(u"Slider.Textures.Background");
  TZCLStyle::GetTexture(1)->InitializeDefault(u"Slider.Textures.Thumb");
}

// ---- view info ----------------------------------------------------------------------------------

Integer TZCLSliderViewInfo::Scale(Integer Value) { return ScaleByDPI(Value, FSlider->GetCurrentPPI()); }

// Room for the marks on one side of the track; zero when they are hidden, which lets the thumb
// area grow into that room.
Integer TZCLSliderViewInfo::MarkExtent() {
  return FSlider->GetOptions()->GetMarkVisible() ? Scale(FSlider->GetOptions()->GetMarkSize()) : 0;
}

// Fills in text, colour and size of the labels but not their rectangles, which PlaceLabels sets.
// LabelB belongs to the left or top end and LabelA to the right or bottom end, so Reverse swaps
// which limit each one shows.
void TZCLSliderViewInfo::CalculateLabelSizes() {
  TZCLSliderOptionsLabels* o = FSlider->GetOptionsLabels();
  TZCLSliderOptionsValue* v = FSlider->GetOptionsValue();
  TFont* font = FSlider->GetFont();
  // The height for labels of fixed width, taken from a sample with a capital and a descender so
  // that it does not depend on the label's own text.
  const Integer lineHeight = MeasureTextSize(font, u"Qq").cy;
  // Starting from empty labels matters: a label without text keeps a zero size, which the placing
  // code tests, and an empty rectangle, which Paint skips.
  CurrentValueLabel = LabelA = LabelB = TZCLSliderLabel();
  if (o->HasRangeLabels()) {
    TZCLStyleSlider* style = FSlider->GetSliderStyle();
    const bool reverse = v->GetReverse();
    auto range = [&](TZCLSliderLabel& L, Integer Index) {
      L.Text = o->GetText(Index);
      L.Color = style->GetColorRangeLabel()->GetAsColor();
      L.Size = o->GetWidth(Index) > 0 ? TSize(Scale(o->GetWidth(Index)), lineHeight) : MeasureTextSize(font, L.Text);
    };
    range(LabelA, reverse ? TZCLSliderOptionsLabels::MinValueIndex : TZCLSliderOptionsLabels::MaxValueIndex);
    range(LabelB, reverse ? TZCLSliderOptionsLabels::MaxValueIndex : TZCLSliderOptionsLabels::MinValueIndex);
  }
  const String current = o->GetText(TZCLSliderOptionsLabels::CurrentValueIndex);
  if (!current.empty()) {
    auto text = [&](Single Value) { return o->IsCurrentValueFormat() ? Format(current, {double(Value)}) : current; };
    TZCLStyleSlider* style = FSlider->GetSliderStyle();
    // The shown value, not the position, so the label follows the thumb during a drag that has not
    // been applied yet.
    CurrentValueLabel.Text = text(FSlider->GetShownValue());
    CurrentValueLabel.Color = (FSlider->GetEnabled() ? style->GetColorText() : style->GetColorTextDisabled())->GetAsColor();
    if (o->GetWidth(TZCLSliderOptionsLabels::CurrentValueIndex) >= 1) {
      CurrentValueLabel.Size = TSize(Scale(o->GetWidth(TZCLSliderOptionsLabels::CurrentValueIndex)), lineHeight);
    } else {
      // The widest of the extremes, so that the label does not jump while the value moves.
      const TSize a = MeasureTextSize(font, text(v->GetMax())), b = MeasureTextSize(font, text(v->GetMin()));
      CurrentValueLabel.Size = TSize(std::max(a.cx, b.cx), std::max(a.cy, b.cy));
    }
  }
}

// The order matters: PlaceLabels cuts the labels off the client rectangle, the padding is taken
// from what remains, and the thumb area, track, thumb and ticks are derived from that in turn. The
// padding therefore lies between the labels and the track, not outside the labels.
void TZCLSliderViewInfo::Calculate() {
  TRect r = FSlider->GetClientRect();
  if (FSlider->GetOptionsLabels()->HasLabels()) {
    CalculateLabelSizes();
    PlaceLabels(r);
  } else {
    CurrentValueLabel = LabelA = LabelB = TZCLSliderLabel();
  }
  const Integer dpi = FSlider->GetCurrentPPI();
  TZCLPadding* p = FSlider->GetPadding();
  r.Left += ScaleByDPI(p->GetLeft(), dpi);
  r.Top += ScaleByDPI(p->GetTop(), dpi);
  r.Right -= ScaleByDPI(p->GetRight(), dpi);
  r.Bottom -= ScaleByDPI(p->GetBottom(), dpi);
  SetThumbArea(r);
  CalculateTrack();
  TZCLSliderOptionsValue* v = FSlider->GetOptionsValue();
  const Single range = v->GetRange();
  if (range > 0) {
    Single relative = (FSlider->GetShownValue() - v->GetMin()) / range;
    // The relative place is measured from the left or top end, so a reversed slider has its
    // maximum there.
    if (v->GetReverse()) relative = 1 - relative;
    CalculateThumb(relative);
  } else {
    ThumbRect = TRect();
  }
  Ticks.clear();
  if (FSlider->GetOptions()->GetMarkVisible() && range > 0) {
    // The distance between marks in pixels, one page apart: with a page of 10 in a range of 100
    // and 80 free pixels it is 8. A step of zero must not get to CalculateTicks, whose loop would
    // not end.
    const Single step = v->GetPage() * GetFreeLength() / range;
    if (step > 0) CalculateTicks(step);
  }
}

// Marks where the middle of the thumb stands at the default value. The rectangle stays empty
// without a default or a range, and Paint then draws nothing.
void TZCLSliderViewInfo::CalculateDefaultValueMark() {
  DefaultValueMark = TRect();
  TZCLSliderOptionsValue* v = FSlider->GetOptionsValue();
  if (!v->HasDefault() || v->GetRange() <= 0) return;
  const Single r = v->GetReverse() ? (v->GetMax() - v->GetDefault()) / v->GetRange()
                                   : (v->GetDefault() - v->GetMin()) / v->GetRange();
  const Integer at = AlongStart(TrackRect) + GetThumbSize() / 2 + Integer(std::trunc(GetFreeLength() * r));
  DefaultValueMark = AxisRect(at, AcrossStart(TrackRect) + 1, at + Scale(1), AcrossEnd(TrackRect) - 1);
}

// Turns along and across coordinates into a rectangle: 10, 2, 20, 8 has its left top corner at
// (10, 2) when horizontal and at (2, 10) when vertical.
TRect TZCLSliderViewInfo::AxisRect(Integer AlongStart, Integer AcrossStart, Integer AlongEnd, Integer AcrossEnd) const {
  return FHorizontal ? TRect(AlongStart, AcrossStart, AlongEnd, AcrossEnd)
                     : TRect(AcrossStart, AlongStart, AcrossEnd, AlongEnd);
}

void TZCLSliderViewInfo::InsetAcross(TRect& R, Integer Inset) const {
  if (FHorizontal) {
    R.Top += Inset;
    R.Bottom -= Inset;
  } else {
    R.Left += Inset;
    R.Right -= Inset;
  }
}

// The smallest useful size: three thumbs long, and thick enough for the marks, the offsets and the
// track. At a scale of 1, with offset 5 and mark size 3, the thickness is 10 + 6 + 6 + 3 = 25.
// SetThumbArea takes 4 from each side of that and CalculateTrack 5 more, which leaves a track of
// 7.
TSize TZCLSliderViewInfo::MeasureSize() {
  TZCLSliderOptions* o = FSlider->GetOptions();
  const Integer length = 3 * GetThumbSize();
  const Integer thickness = 2 * Scale(o->GetTrackAreaOffset()) + 2 * MarkExtent() + Scale(6) + 3;
  TZCLPadding* p = FSlider->GetPadding();
  const Integer dpi = FSlider->GetCurrentPPI();
  TSize size = FHorizontal ? TSize(length, thickness) : TSize(thickness, length);
  size.cx += ScaleByDPI(p->GetLeft() + p->GetRight(), dpi);
  size.cy += ScaleByDPI(p->GetTop() + p->GetBottom(), dpi);
  if (!FSlider->GetOptionsLabels()->HasLabels()) return size;
  // Measuring must not disturb the placed labels of the last calculation.
  const TZCLSliderLabel savedC = CurrentValueLabel, savedA = LabelA, savedB = LabelB;
  CalculateLabelSizes();
  const TSize c = CurrentValueLabel.Size, a = LabelA.Size, b = LabelB.Size;
  CurrentValueLabel = savedC;
  LabelA = savedA;
  LabelB = savedB;
  AddLabelSizes(size, c, a, b);
  return size;
}

namespace {
// Centres S in R along the chosen axes and keeps R's extent on the other, where S is ignored;
// callers pass 0 for it. An S larger than R sticks out on both sides.
TRect CenteredIn(const TRect& R, const TSize& S, bool Horz, bool Vert) {
  TRect r = R;
  if (Horz) {
    r.Left = R.Left + (R.Width() - S.cx) / 2;
    r.Right = r.Left + S.cx;
  }
  if (Vert) {
    r.Top = R.Top + (R.Height() - S.cy) / 2;
    r.Bottom = r.Top + S.cy;
  }
  return r;
}
}  // namespace

// R comes in as the whole client area and leaves as the part that remains for padding and track.
// What is taken here has to agree with what AddLabelSizes adds, or the track would get less room
// than was measured.
void TZCLSliderHorizontalViewInfo::PlaceLabels(TRect& R) {
  const Integer g = Scale(5);
  const TZCLSliderLabelsLayout layout = FSlider->GetOptionsLabels()->GetLayout();
  TZCLSliderLabel& c = CurrentValueLabel;
  if (layout != sllAroundEdges) {
    // All three labels share one row as high as the tallest, at the bottom or the top.
    const Integer h = std::max({c.Size.cy, LabelA.Size.cy, LabelB.Size.cy});
    TRect row = R;
    if (layout == sllAfterTrackBar) {
      row.Top = R.Bottom - h;
      R.Bottom = row.Top - g;
    } else {
      row.Bottom = R.Top + h;
      R.Top = row.Bottom + g;
    }
    LabelB.Rect = TRect(row.Left, row.Top, row.Left + LabelB.Size.cx, row.Bottom);
    LabelB.Alignment = 0;
    LabelA.Rect = TRect(row.Right - LabelA.Size.cx, row.Top, row.Right, row.Bottom);
    LabelA.Alignment = 1;
    c.Rect = CenteredIn(row, c.Size, true, false);
    c.Alignment = 2;
  } else if (FSlider->GetOptionsLabels()->HasRangeLabels()) {
    // The current value takes its strip at the bottom first, so that the range labels are then
    // centred on the height that is left for the track.
    if (c.Size.cx > 0) {
      c.Rect = TRect(R.Left, R.Bottom - c.Size.cy, R.Right, R.Bottom);
      c.Alignment = 2;
      R.Bottom = c.Rect.Top - g;
    }
    const TRect row = CenteredIn(R, TSize(0, std::max(LabelA.Size.cy, LabelB.Size.cy)), false, true);
    LabelB.Rect = TRect(R.Left, row.Top, R.Left + LabelB.Size.cx, row.Bottom);
    LabelA.Rect = TRect(R.Right - LabelA.Size.cx, row.Top, R.Right, row.Bottom);
    // With R from 0 to 200, a gap of 5, LabelB 20 wide and LabelA 30 wide, the track keeps 25 to
    // 165.
    R.Left = LabelB.Rect.Right + g;
    R.Right = LabelA.Rect.Left - g;
    LabelB.Alignment = 1;  // towards the track
    LabelA.Alignment = 0;
  } else if (c.Size.cx > 0) {
    // Alone, the current value stands to the right of the track.
    c.Rect = CenteredIn(TRect(R.Right - c.Size.cx, R.Top, R.Right, R.Bottom), c.Size, false, true);
    c.Alignment = 0;
    R.Right = c.Rect.Left - g;
  }
}

// Follows the horizontal placing with the axes swapped: the labels share a column beside the
// track, or the range labels stand above and below it. R again leaves as the rest.
void TZCLSliderVerticalViewInfo::PlaceLabels(TRect& R) {
  const Integer g = Scale(5);
  const TZCLSliderLabelsLayout layout = FSlider->GetOptionsLabels()->GetLayout();
  TZCLSliderLabel& c = CurrentValueLabel;
  if (layout != sllAroundEdges) {
    const Integer w = std::max({c.Size.cx, LabelA.Size.cx, LabelB.Size.cx});
    TRect column = R;
    if (layout == sllAfterTrackBar) {
      column.Left = R.Right - w;
      R.Right = column.Left - g;
    } else {
      column.Right = R.Left + w;
      R.Left = column.Right + g;
    }
    // Towards the track: left aligned in a column to its right, right aligned in a column to its
    // left.
    const Integer align = layout == sllAfterTrackBar ? 0 : 1;
    LabelB.Rect = TRect(column.Left, column.Top, column.Right, column.Top + LabelB.Size.cy);
    LabelA.Rect = TRect(column.Left, column.Bottom - LabelA.Size.cy, column.Right, column.Bottom);
    c.Rect = CenteredIn(column, TSize(w, c.Size.cy), false, true);
    LabelA.Alignment = LabelB.Alignment = c.Alignment = align;
  } else if (FSlider->GetOptionsLabels()->HasRangeLabels()) {
    if (c.Size.cx > 0) {
      c.Rect = CenteredIn(TRect(R.Right - c.Size.cx, R.Top, R.Right, R.Bottom), c.Size, false, true);
      c.Alignment = 0;
      R.Right = c.Rect.Left - g;
    }
    // Both range labels get the width of the wider one, so their centred texts line up with each
    // other.
    const TRect column = CenteredIn(R, TSize(std::max(LabelA.Size.cx, LabelB.Size.cx), 0), true, false);
    LabelB.Rect = TRect(column.Left, R.Top, column.Right, R.Top + LabelB.Size.cy);
    LabelA.Rect = TRect(column.Left, R.Bottom - LabelA.Size.cy, column.Right, R.Bottom);
    LabelA.Alignment = LabelB.Alignment = 2;
    R.Top = LabelB.Rect.Bottom + g;
    R.Bottom = LabelA.Rect.Top - g;
  } else if (c.Size.cx > 0) {
    // Alone, the current value goes above the track.
    c.Rect = TRect(R.Left, R.Top, R.Right, R.Top + c.Size.cy);
    c.Alignment = 2;
    R.Top = c.Rect.Bottom + g;
  }
}

// Keeps the marks and one more pixel free on both sides, which is exactly the strip that
// CalculateTicks draws in.
void TZCLSliderViewInfo::SetThumbArea(const TRect& Rect) {
  ThumbArea = Rect;
  InsetAcross(ThumbArea, MarkExtent() + 1);
}

// The track is inset across only, so it is as long as the thumb area and the default value mark
// can be placed from its start.
void TZCLSliderViewInfo::CalculateTrack() {
  TrackRect = ThumbArea;
  InsetAcross(TrackRect, Scale(FSlider->GetOptions()->GetTrackAreaOffset()));
  CalculateDefaultValueMark();
}

// Comes from one frame of the thumb texture, which is why no geometry can be worked out before the
// style exists.
Integer TZCLSliderViewInfo::GetThumbSize() {
  TZCLResourceTexture* thumb = FSlider->GetSliderStyle()->GetTextureThumb();
  return FHorizontal ? thumb->GetFrameWidth() : thumb->GetFrameHeight();
}

// The distance the thumb can travel: the length of the area less the thumb itself. It can be zero
// or negative in a very short slider, so callers that divide by it check first.
Integer TZCLSliderViewInfo::GetFreeLength() { return AlongLength(ThumbArea) - GetThumbSize(); }

// An area 100 long with a thumb of 20 leaves 80 free pixels; at 0.25 the thumb starts 20 pixels
// in.
void TZCLSliderViewInfo::CalculateThumb(Single Relative) {
  const Integer start = AlongStart(ThumbArea) + Integer(std::trunc(GetFreeLength() * Relative));
  ThumbRect = AxisRect(start, AcrossStart(ThumbArea), start + GetThumbSize(), AcrossEnd(ThumbArea));
}

// Adds a pair of marks, one on each side of the thumb area, for each page, at the places where the
// thumb's middle comes to stand.
void TZCLSliderViewInfo::CalculateTicks(Single Step) {
  const Integer thick = Scale(1), len = Scale(FSlider->GetOptions()->GetMarkSize());
  const Integer half = GetThumbSize() / 2;
  const Integer before = AcrossStart(ThumbArea) - 1, after = AcrossEnd(ThumbArea) + 1;
  // In an area 100 long with a thumb of 20 and a step of 8, the marks run from 10 to 90. The extra
  // pixel in the limit still admits the last one when the repeated additions have drifted slightly
  // upwards.
  for (Single p = Single(half); p <= AlongLength(ThumbArea) - half + 1; p += Step) {
    const Integer at = AlongStart(ThumbArea) + Integer(std::trunc(p)) - thick / 2;
    Ticks.push_back(AxisRect(at, before - len, at + thick, before));
    Ticks.push_back(AxisRect(at, after, at + thick, after + len));
  }
}

// The inverse of CalculateThumb, for a pointer at the thumb's middle: 30 pixels into the area,
// with a thumb of 20 and 80 free pixels, gives 0.25. The result is not limited to 0..1;
// ValueFromPoint does that.
Single TZCLSliderViewInfo::RelativeFromPoint(Integer X, Integer Y) {
  const Integer free = GetFreeLength();
  const Integer at = FHorizontal ? X : Y;
  return free > 0 ? Single(at - AlongStart(ThumbArea) - GetThumbSize() / 2.0) / Single(free) : 0;
}

// Adds the room that PlaceLabels will take. In a shared row the labels add to the height, but only
// set a lower limit for the width: widths of 40, 30 and 20 with two gaps of 5 need 100.
void TZCLSliderHorizontalViewInfo::AddLabelSizes(TSize& Size, const TSize& c, const TSize& a, const TSize& b) {
  const Integer g = Scale(5);
  Integer& w = Size.cx;
  Integer& h = Size.cy;
  if (FSlider->GetOptionsLabels()->GetLayout() != sllAroundEdges) {
    h += g + std::max({c.cy, a.cy, b.cy});
    w = std::max(w, c.cx + a.cx + b.cx + 2 * g);
  } else if (FSlider->GetOptionsLabels()->HasRangeLabels()) {
    w += a.cx + b.cx + 2 * g;
    h = std::max(h, std::max(a.cy, b.cy));
    if (c.cx > 0) h += g + c.cy;
  } else if (c.cx > 0) {
    w += g + c.cx;
    h = std::max(h, c.cy);
  }
}

void TZCLSliderVerticalViewInfo::AddLabelSizes(TSize& Size, const TSize& c, const TSize& a, const TSize& b) {
  const Integer g = Scale(5);
  Integer& w = Size.cx;
  Integer& h = Size.cy;
  if (FSlider->GetOptionsLabels()->GetLayout() != sllAroundEdges) {
    w += g + std::max({c.cx, a.cx, b.cx});
    h = std::max(h, c.cy + a.cy + b.cy + 2 * g);
  } else if (FSlider->GetOptionsLabels()->HasRangeLabels()) {
    // Range labels stand above and below the track, so their heights add up while the wider one
    // limits the width. An empty label adds neither height nor gap.
    for (const TSize* l : {&a, &b})
      if (l->cx > 0) {
        h += g + l->cy;
        w = std::max(w, l->cx);
      }
    if (c.cx > 0) w += g + c.cx;
  } else if (c.cx > 0) {
    h += c.cy + g;
    w = std::max(w, c.cx);
  }
}

// Corrects a proposed size in place. SetBounds and CanAutoSize both come through here, so they
// agree on the smallest size.
void TZCLSliderViewInfo::CalculateAutoSize(Integer& Width, Integer& Height) {
  const TSize s = MeasureSize();
  // The length only grows; the thickness follows AutoSize.
  Integer& length = FHorizontal ? Width : Height;
  Integer& thickness = FHorizontal ? Height : Width;
  const Integer wantedLength = FHorizontal ? s.cx : s.cy, wantedThickness = FHorizontal ? s.cy : s.cx;
  length = std::max(length, wantedLength);
  thickness = FSlider->GetAutoSize() ? wantedThickness : std::max(thickness, wantedThickness);
}

// ---- the control --------------------------------------------------------------------------------

const TMessageTable& TZCLSlider::MessageTable() {
  // Built once, and linked to the inherited table so that messages not listed here are still found
  // there.
  static const TMessageTable table(&inherited::MessageTable(),
                                   {VCL_MESSAGE(CM_ENABLEDCHANGED, &TZCLSlider::CMEnabledChanged),
                                    VCL_MESSAGE(WM_GETDLGCODE, &TZCLSlider::WMGetDlgCode),
                                    VCL_MESSAGE(WM_CANCELMODE, &TZCLSlider::WMCancelMode),
                                    VCL_MESSAGE(CM_CANCELMODE, &TZCLSlider::WMCancelMode),
                                    VCL_MESSAGE(WM_CAPTURECHANGED, &TZCLSlider::WMCaptureChanged),
                                    VCL_MESSAGE(WM_LBUTTONUP, &TZCLSlider::WMLButtonUp)});
  return table;
}

// The option objects come before the view info, which reads them. There is no style yet, so the
// size of 20 x 100 is set as given and is checked in AfterConstruction.
TZCLSlider::TZCLSlider(TComponent* AOwner) : TZCLContainer(AOwner) {
  FOptions = CreateOptions();
  FOptionsValue = CreateOptionsValue();
  FOptionsLabels = CreateOptionsLabels();
  FViewInfo = CreateViewInfo();
  SetBounds(GetLeft(), GetTop(), 20, 100);
  SetFocusOnClick(true);
  SetParentDoubleBuffered(false);
  SetDoubleBuffered(true);
  SetBorders({});
  SetTabStop(true);
}

TZCLSlider::~TZCLSlider() {
  Free(FHintTimer);
  Free(FHintWindow);
  Free(FViewInfo);
  // Calculate, SetBounds and OptionsChanged test this pointer, so it must not be left pointing at
  // the freed object while the rest is torn down.
  FViewInfo = nullptr;
  Free(FOptionsLabels);
  Free(FOptionsValue);
  Free(FOptions);
}

void TZCLSlider::AfterConstruction() {
  inherited::AfterConstruction();  // creates the style, which the geometry needs
  // Setting the same bounds again applies the smallest size, which the constructor could not work
  // out.
  SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
  Calculate();
}

void TZCLSlider::BeforeDestruction() {
  HideValueHint();
  inherited::BeforeDestruction();
}

void TZCLSlider::DeclareProperties(TClassDeclaration<TZCLSlider>& D) {
  using C = TZCLSlider;
  D.Property(u"AutoSize", &C::GetAutoSize, &C::SetAutoSize).Default(false);
  D.Publish(u"Borders").Default(TZCLBorders{});
  D.Property(u"DoubleBuffered", &C::GetDoubleBuffered, &C::SetDoubleBuffered).Default(true);
  D.Property(u"Orientation", &C::GetOrientation, &C::SetOrientation).Default(oVertical);
  D.Property(u"Options", &C::GetOptions, &C::SetOptions);
  D.Property(u"OptionsLabels", &C::GetOptionsLabels, &C::SetOptionsLabels);
  D.Property(u"OptionsValue", &C::GetOptionsValue, &C::SetOptionsValue);
  // The padding the view info lays the slider out in, not the platform's.
  D.Property(u"Padding", &C::GetPadding, &C::SetPadding);
  D.Property(u"Position", &C::GetPosition, &C::SetPosition).Stored(&C::IsPositionStored);
  D.Property(u"Style", &C::GetSliderStyle, &C::SetSliderStyle);
  D.Publish(u"TabStop").Default(true);
  D.Property(u"Transparent", &C::GetTransparent, &C::SetTransparent).Default(false);
  D.Event(u"OnChange", &C::OnChange);
  D.Publish(u"OnDblClick");
  D.Event(u"OnDrawBackground", &C::OnDrawBackground);
  D.Event(u"OnDrawThumb", &C::OnDrawThumb);
  D.Event(u"OnGetHint", &C::OnGetHint);
  D.Publish(u"OnMouseDown");
  D.Publish(u"OnMouseUp");
}

TZCLStyleBackground* TZCLSlider::CreateStyle() { return Create<TZCLStyleSlider>(static_cast<TObject*>(this)); }

TZCLSliderViewInfo* TZCLSlider::CreateViewInfo() {
  if (FOrientation == oVertical) return new TZCLSliderVerticalViewInfo(this);
  return new TZCLSliderHorizontalViewInfo(this);
}

// Can be called at any stage of the control's life; it does nothing before the view info and style
// exist or once destruction has begun.
void TZCLSlider::Calculate() {
  if (!FViewInfo || !GetStyle() || GetComponentState().Contains(csDestroying)) return;
  FViewInfo->Calculate();
}

// Label and layout changes alter the measured size, so they recalculate and adjust the size; other
// changes need a repaint alone.
void TZCLSlider::OptionsChanged(TZCLPersistentChanges Changes) {
  if (!FViewInfo || !GetStyle()) return;
  if (Changes & (SliderChangeLabels | SliderChangeLayout)) {
    Calculate();
    AdjustSize();
    FullRefresh();
  }
  Invalidate();
}

void TZCLSlider::SetOrientation(TZCLOrientation Value) {
  if (FOrientation == Value) return;
  FOrientation = Value;
  const TComponentState state = GetComponentState();
  // Turning the slider in the designer swaps its sides. While loading, the bounds are left alone,
  // since they come from the stored form.
  if (state.Contains(csDesigning) && !state.Contains(csLoading))
    SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
  // The view info's class decides the orientation, so a turn replaces the object. Pointers to the
  // old one are invalid from here on.
  Free(FViewInfo);
  FViewInfo = CreateViewInfo();
  Calculate();
  AdjustSize();
  FullRefresh();
}

// Rounds to nearest, with halves going to the even number in the usual rounding mode: 2.5 gives 2
// and 3.5 gives 4.
Integer TZCLSlider::GetPositionAsInteger() const { return Integer(std::nearbyint(FPosition)); }

// What thumb, current value label and drag hint show. It differs from the position only in a drag
// with ImmediateUpdate off.
Single TZCLSlider::GetShownValue() const {
  return FDragging && !FOptions->GetImmediateUpdate() ? FDragValue : FPosition;
}

// With ImmediateUpdate off, setting the position from code does not fire OnChange; keys, the wheel
// and the end of a drag do so regardless.
void TZCLSlider::SetPosition(Single Value) { SetPositionCore(Value, FOptions->GetImmediateUpdate()); }

void TZCLSlider::SetPositionCore(Single Value, bool Notify) {
  Value = FOptionsValue->Validate(Value);
  // Compared after validation, so a request that is clamped or rounded back to the present
  // position fires no event.
  if (Value == FPosition) return;
  FPosition = Value;
  // The handler already sees the new position, but the rectangles are still the old ones until
  // Calculate below.
  if (Notify && OnChange) OnChange(this);
  Calculate();
  Invalidate();
}

Single TZCLSlider::ValueFromPoint(Integer X, Integer Y) {
  Single t = FViewInfo->RelativeFromPoint(X, Y);
  // The negated comparisons also catch a value that is not a number, which becomes 0.
  if (!(t > 0)) t = 0;
  if (!(t < 1)) t = 1;
  if (FOptionsValue->GetReverse()) t = 1 - t;
  const Single range = FOptionsValue->GetRange();
  Single v = FOptionsValue->Validate(range * t + FOptionsValue->GetMin());
  const Integer free = FViewInfo->GetFreeLength();
  // Close to the default the value jumps to it. With a range of 100 and 80 free pixels the reach
  // is 10000 / 200 / 80 = 0.625, so 49.5 becomes a default of 50.
  if (FOptions->GetMagnetToDefaultValue() && FOptionsValue->HasDefault() && free > 0 &&
      range * range / 200 / free > std::fabs(FOptionsValue->GetDefault() - v))
    v = FOptionsValue->GetDefault();
  return v;
}

// In a drag with ImmediateUpdate off the value is only kept in FDragValue, and the position stays
// as it was until EndDrag.
void TZCLSlider::ApplyMouseValue(Single Value) {
  Value = FOptionsValue->Validate(Value);
  if (FOptions->GetImmediateUpdate() || !FDragging)
    SetPosition(Value);
  else
    FDragValue = Value;
  Calculate();
  Invalidate();
}

// Direction 1 moves the thumb right or up, 0 left or down. A vertical slider has its minimum at
// the top, so up lowers the value there unless Reverse is set; in a horizontal one Direction 1
// raises it unless Reverse is set.
void TZCLSlider::Step(Integer Direction, Single Amount) {
  const bool vertical = FOrientation == oVertical, reverse = FOptionsValue->GetReverse();
  const bool plus = (vertical == reverse && Direction == 1) || (vertical != reverse && Direction == 0);
  SetPositionCore(FPosition + (plus ? Amount : -Amount), true);
}

bool TZCLSlider::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  if (FViewInfo && GetStyle()) FViewInfo->CalculateAutoSize(NewWidth, NewHeight);
  return true;
}

void TZCLSlider::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // While loading or rescaling the bounds are taken as given; otherwise they are first raised to
  // the smallest size.
  if (FViewInfo && GetStyle() && !GetComponentState().Contains(csLoading) && !IsScaleChanging())
    FViewInfo->CalculateAutoSize(AWidth, AHeight);
  inherited::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TZCLSlider::BoundsChanged() {
  inherited::BoundsChanged();
  Calculate();
}

void TZCLSlider::DrawBackground(TCanvas* Canvas, const TRect& R) {
  bool handled = false;
  if (OnDrawBackground) OnDrawBackground(this, Canvas, R, handled);
  if (!handled) GetSliderStyle()->GetTexture()->Draw(Canvas, R, GetEnabled() ? 1 : 0);
}

void TZCLSlider::DrawThumb(TCanvas* Canvas, const TRect& R) {
  bool handled = false;
  if (OnDrawThumb) OnDrawThumb(this, Canvas, R, handled);
  if (!handled) GetSliderStyle()->GetTextureThumb()->Draw(Canvas, R, FThumbState);
}

void TZCLSlider::Paint() {
  inherited::Paint();
  TCanvas* canvas = GetCanvas();
  TZCLStyleSlider* style = GetSliderStyle();
  DrawBackground(canvas, FViewInfo->TrackRect);
  // The mark is drawn over the track and before the thumb, which covers it when the two meet.
  if (!FViewInfo->DefaultValueMark.IsEmpty())
    FillRectAlpha(canvas, FViewInfo->DefaultValueMark, style->GetColorDefaultValue()->GetValue());
  if (!FViewInfo->ThumbRect.IsEmpty()) DrawThumb(canvas, FViewInfo->ThumbRect);
  const TColor mark = (GetEnabled() ? style->GetColorMark() : style->GetColorMarkDisabled())->GetAsColor();
  if (mark != clNone && mark != clDefault)
    for (const TRect& tick : FViewInfo->Ticks) FillRectColor(canvas, tick, mark);
  canvas->GetFont()->Assign(GetFont());
  canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
  for (const TZCLSliderLabel* label : {&FViewInfo->CurrentValueLabel, &FViewInfo->LabelB, &FViewInfo->LabelA}) {
    if (label->Rect.IsEmpty()) continue;
    canvas->GetFont()->SetColor(label->Color);
    TRect r = label->Rect;
    // The codes set by PlaceLabels: 0 left, 1 right, 2 centred.
    const UINT align = label->Alignment == 1 ? DT_RIGHT : label->Alignment == 2 ? DT_CENTER : DT_LEFT;
    CanvasDrawText(canvas, r, label->Text, align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

// The state is also the frame of the thumb texture: 0 normal, 1 hovered or focused, 2 dragged, 3
// disabled. Focus counts like hovering except in the designer, and a change repaints the thumb's
// rectangle alone.
void TZCLSlider::UpdateThumbState(const TPoint& P) {
  Integer state = 0;
  if (!GetEnabled())
    state = 3;
  else if (FViewInfo->ThumbRect.Contains(P) || (Focused() && !GetComponentState().Contains(csDesigning)))
    state = FDragging ? 2 : 1;
  if (state == FThumbState) return;
  FThumbState = state;
  InvalidateRect(FViewInfo->ThumbRect);
}

void TZCLSlider::FocusChanged() {
  inherited::FocusChanged();
  UpdateThumbState(ScreenToClient(GetMouseCursorPos()));
  Invalidate();
}

void TZCLSlider::CMEnabledChanged(TMessage& Message) {
  DispatchFrom(&inherited::MessageTable(), Message);
  UpdateThumbState(ScreenToClient(GetMouseCursorPos()));
  // The label colour for the enabled or disabled state is chosen during the calculation, so a
  // repaint alone would keep the old one.
  Calculate();
  Invalidate();
}

// Asks for the arrow keys, which a dialog would otherwise use to move the focus.
void TZCLSlider::WMGetDlgCode(TMessage& Message) { Message.Result = DLGC_WANTARROWS; }

void TZCLSlider::DoGetHint(const TPoint& Point, String& Hint) {
  // The value hint is up during a drag, so the ordinary hint is suppressed.
  if (FDragging) {
    Hint.clear();
    return;
  }
  if (OnGetHint) OnGetHint(this, FPosition, Hint);
  if (Hint.empty()) inherited::DoGetHint(Point, Hint);
}

void TZCLSlider::MouseLeave() {
  inherited::MouseLeave();
  // A point outside the client area stands for "not over the thumb". During a drag the pointer may
  // leave without ending it, so the state is kept.
  if (!FDragging) UpdateThumbState(TPoint(-1, -1));
}

bool TZCLSlider::MouseWheel(TMouseWheelDirection Direction, TShiftState Shift, const TPoint& MousePos) {
  // Wheel turns during a drag are swallowed, so that they do not compete with the pointer.
  if (inherited::MouseWheel(Direction, Shift, MousePos) || FDragging) return true;
  Single amount = FOptionsValue->GetPaginate() ? FOptionsValue->GetPage() : FOptionsValue->GetSmallChange();
  // Without a small change, one notch moves the thumb by about a pixel: a range of 100 over 80
  // free pixels gives 1.25. With no free length the amount is 0 and the position stays.
  if (!FOptionsValue->GetPaginate() && !(amount > 0)) {
    const Integer free = FViewInfo->GetFreeLength();
    amount = free > 0 ? FOptionsValue->GetRange() / free : 0;
  }
  Step(Direction == mwdUp ? 1 : 0, amount);
  ShowValueHint(FPosition, true);
  return true;
}

void TZCLSlider::KeyDown(Word& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  const bool vertical = FOrientation == oVertical, reverse = FOptionsValue->GetReverse();
  const Single small = FOptionsValue->GetPaginate() ? FOptionsValue->GetPage() : FOptionsValue->GetSmallChange();
  bool handled = true;
  switch (Key) {
    // Page Up and Home go towards the left or top end, Page Down and End towards the other,
    // whichever limit Reverse puts there.
    case VK_PRIOR: Step(vertical ? 1 : 0, FOptionsValue->GetPage()); break;
    case VK_NEXT: Step(vertical ? 0 : 1, FOptionsValue->GetPage()); break;
    case VK_HOME: SetPositionCore(reverse ? FOptionsValue->GetMax() : FOptionsValue->GetMin(), true); break;
    case VK_END: SetPositionCore(reverse ? FOptionsValue->GetMin() : FOptionsValue->GetMax(), true); break;
    case VK_LEFT:
    case VK_DOWN: Step(0, small); break;
    case VK_UP:
    case VK_RIGHT: Step(1, small); break;
    case VK_DELETE:
      if (FOptionsValue->HasDefault()) SetPositionCore(FOptionsValue->GetDefault(), true);
      break;
    default: handled = false;
  }
  if (!handled) return;
  // Marks the key as used. Delete counts as used even when there is no default to go to.
  Key = 0;
  ShowValueHint(FPosition, true);
}

void TZCLSlider::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::Left || Shift.Contains(ssDouble) || !FViewInfo->ThumbArea.Contains(TPoint(X, Y))) return;
  // Must be set before ApplyMouseValue, which otherwise would change the position at once even
  // with ImmediateUpdate off. The thumb jumps so that its middle is under the pointer.
  FDragging = true;
  FDragValue = FPosition;
  ApplyMouseValue(ValueFromPoint(X, Y));
  UpdateThumbState(TPoint(X, Y));
  ShowValueHint(GetShownValue(), false);
}

void TZCLSlider::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseMove(Shift, X, Y);
  if (FDragging) {
    ApplyMouseValue(ValueFromPoint(X, Y));
    ShowValueHint(GetShownValue(), false);
  } else {
    UpdateThumbState(TPoint(X, Y));
  }
}

void TZCLSlider::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  inherited::MouseUp(Button, Shift, X, Y);
  // The release of whichever button ends the drag; a right click then resets to the default, if
  // there is one.
  EndDrag();
  UpdateThumbState(TPoint(X, Y));
  if (Button == TMouseButton::Right && FOptionsValue->HasDefault()) SetPositionCore(FOptionsValue->GetDefault(), true);
}

void TZCLSlider::EndDrag() {
  if (!FDragging) return;
  // Cleared first, so that GetShownValue returns the committed position to the OnChange handler
  // and to the calculation.
  FDragging = false;
  if (!FOptions->GetImmediateUpdate()) SetPositionCore(FDragValue, true);
  HideValueHint();
  // Needed even after SetPositionCore, which returns early when the dragged value equals the
  // position.
  Calculate();
  Invalidate();
}

// A drag whose release never comes (cancel mode, the capture taken or lost) ends here, so that
// later hovers do not move the thumb.
void TZCLSlider::WMCancelMode(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  CancelDrag();
}

void TZCLSlider::WMCaptureChanged(TMessage& Message) {
  InheritedMessage(inherited::MessageTable(), Message);
  // The capture is also given up during a normal button release; FReleasing keeps that from ending
  // the drag here, so that MouseUp does it.
  if (!FReleasing) CancelDrag();
}

// Ends the drag but does not undo it: a value still waiting in FDragValue is applied by EndDrag.
void TZCLSlider::CancelDrag() {
  if (!FDragging) return;
  EndDrag();
  UpdateThumbState(ScreenToClient(GetMouseCursorPos()));
}

void TZCLSlider::WMLButtonUp(TMessage& Message) {
  FReleasing = true;
  try {
    InheritedMessage(inherited::MessageTable(), Message);
  } catch (...) {
    // The flag must not stay set after an exception, or later losses of the capture would be
    // ignored.
    FReleasing = false;
    throw;
  }
  FReleasing = false;
}

// The text comes from OnGetHint alone, so without a handler, or with an empty answer, no value
// hint appears. Keys and the wheel ask for a timed hint; in a drag it stays until EndDrag.
void TZCLSlider::ShowValueHint(Single Value, bool Timed) {
  String text;
  if (OnGetHint) OnGetHint(this, Value, text);
  if (text.empty()) return;
  if (Application) Application->CancelHint();
  // Created without an owner, so the slider has to free it, in HideValueHint or in its destructor.
  if (!FHintWindow) FHintWindow = Create<TZCLHintWindow>(static_cast<TComponent*>(nullptr));
  FHintWindow->ShowForControl(text, this, 1, 0);
  if (Timed && !FDragging) {
    if (!FHintTimer) FHintTimer = new TZCLTimer(TNotifyEvent(this, &TZCLSlider::HintTimerTick), 1000, false);
    FHintTimer->SetEnabled(true);
    // Each further key or wheel step starts the wait again, so the hint stays up while the value
    // keeps changing.
    FHintTimer->Restart();
  }
}

// Frees the timer as well as the window, so it must not be called from the timer's own tick.
// Clearing the pointers lets ShowValueHint create both again.
void TZCLSlider::HideValueHint() {
  Free(FHintTimer);
  FHintTimer = nullptr;
  if (FHintWindow) FHintWindow->HideHint();
  Free(FHintWindow);
  FHintWindow = nullptr;
}

void TZCLSlider::HintTimerTick(TObject*) {
  // A drag that began after the timed hint keeps its window; EndDrag takes it away.
  if (FDragging) return;
  // Inside the timer's own tick: stop it and hide the window; both go with the next hint or the slider.
  FHintTimer->SetEnabled(false);
  if (FHintWindow) FHintWindow->HideHint();
}

// The option classes need their properties registered alone, while the control and its style are
// also registered as classes.
void RegisterSliderClasses() {
  RegisterPropertiesLazily<TZCLSliderOptions>();
  RegisterPropertiesLazily<TZCLSliderOptionsLabels>();
  RegisterPropertiesLazily<TZCLSliderOptionsValue>();
  RegisterPropertiesLazily<TZCLStyleSlider>();
  RegisterPropertiesLazily<TZCLSlider>();
  RegisterClasses({TZCLSlider::StaticClass(), TZCLStyleSlider::StaticClass()});
}
