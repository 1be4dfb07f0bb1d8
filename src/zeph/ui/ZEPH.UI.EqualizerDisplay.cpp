/*
 * Draws a curve through the values of 20 bands and turns mouse drags into new values for them.
 * Paint and Track both work on the rectangle and padding that SetRect stores, and CurvePoints and
 * BandAt map between values and pixels in opposite directions. A drag runs from MouseDown through
 * MouseMove, where Track hands each changed value to the provider, to MouseUp, which drops the
 * hint. Band values are not kept here: they are read from the provider whenever they are needed.
 */
#include "zeph/ui/ZEPH.UI.EqualizerDisplay.h"

#include <algorithm>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.UI.HintWindow.h"
#include "zcl/ui/ZCL.UI.Resources.h"

// Maps -15..+15 dB linearly to 0..100: 0 dB gives 15 * 100 / 30 = 50. Input outside the range is
// not clamped.
Single EqualizerDecibelToPercent(Single Decibel) { return (Decibel + 15) * 100 / 30; }

// The inverse of the above: 75 % gives 22.5 - 15 = 7.5 dB.
Single EqualizerPercentToDecibel(Single Percent) { return Percent * 30 / 100 - 15; }

String EqualizerBandValueText(Single Decibel, Integer Band) {
  static const Double frequencies[EqualizerBandCount] = {31.5, 43,   63,   87,   125,  175,  250,  350,   500,   700,
                                                         1000, 1400, 2000, 2800, 4000, 5600, 8000, 11200, 16000, 22000};
  const String text = String(Decibel >= 0 ? u"+" : u"") + FormatFloat(u"0.00", Decibel) + u" dB";
  // A band outside 0..19, such as the default -1, gets the gain without a frequency.
  if (Band < 0 || Band >= EqualizerBandCount) return text;
  const Double frequency = frequencies[Band];
  // The cast cuts the fraction off, so 31.5 shows as 31; from 1000 up the value is divided, so
  // 1400 shows as 1.4 k.
  const String label =
      frequency < 1000 ? IntToStr(static_cast<Integer>(frequency)) : FormatFloat(u"0.0", frequency / 1000) + u" k";
  return label + u"Hz [" + text + u"]";
}

TZEPHEqualizerDisplaySubClass::TZEPHEqualizerDisplaySubClass(TComponent* AOwner,
                                                             IZBLEqualizerDisplayDataProvider* AProvider)
    : FProvider(AProvider) {
  // The curve and preamp start opaque black, the areas unset.
  for (auto [color, value] : {std::pair{&FColorCurve, 0xFF000000u}, std::pair{&FColorCurveArea1, 0u},
                              std::pair{&FColorCurveArea2, 0u}, std::pair{&FColorPreamp, 0xFF000000u}}) {
    *color = Create<TZCLResourceColor>(AOwner);
    (*color)->SetValue(value);
  }
}

TZEPHEqualizerDisplaySubClass::~TZEPHEqualizerDisplaySubClass() {
  // A hint window is still there when the painter goes away in the middle of a drag.
  Free(FHintWindow);
  for (TZCLResourceColor* color : {FColorCurve, FColorCurveArea1, FColorCurveArea2, FColorPreamp}) Free(color);
}

bool TZEPHEqualizerDisplaySubClass::BandAt(const TRect& R, Integer Padding, const TPoint& Pt, Integer& Band,
                                           Single& Value) {
  // A curve area without height would divide by zero and send NaN to the equalizer.
  const Integer h = R.Height() - 2 * Padding - 1;
  if (h <= 0 || R.Width() <= 0) return false;
  // With a width of 190, a point 100 pixels from the left gives 19 * 100 / 190 = band 10, and
  // CurvePoints puts band 10 at that same x. Points beyond the sides go to the first or last band.
  Band = std::clamp(MulDiv(EqualizerBandCount - 1, Pt.X - R.Left, R.Width()), 0, EqualizerBandCount - 1);
  // A drag above or below the padded range holds at 1 or 0. With a height of 100 and a padding of
  // 8, h is 83, so y = 8 gives 1 and y = 91 gives 0.
  const Integer y = std::clamp(Pt.Y - R.Top, Padding, Padding + h);
  Value = 1.0f - static_cast<Single>(y - Padding) / static_cast<Single>(h);
  return true;
}

std::vector<TPoint> TZEPHEqualizerDisplaySubClass::CurvePoints(const TRect& R, Integer Padding, const Single* Values,
                                                               Integer Count) {
  const Integer h = R.Height() - 2 * Padding - 1;
  std::vector<TPoint> points;
  points.reserve(size_t(std::max(Count, 0)));
  // The step stays fractional and is cut only when a point is stored. With a width of 100 it is
  // about 5.26, while a whole step of 5 would end the curve at 95. A single point has no step,
  // which also avoids dividing by zero.
  const Double step = Count > 1 ? static_cast<Double>(R.Width()) / (Count - 1) : 0;
  Double x = R.Left;
  for (Integer i = 0; i < Count; ++i) {
    points.emplace_back(static_cast<Integer>(x), R.Top + Padding + static_cast<Integer>(h * (1 - Values[i])));
    x += step;
  }
  return points;
}

bool TZEPHEqualizerDisplaySubClass::IsColorSet(TAlphaColor Color) { return Color != 0 && Color != 0x00010203; }

String TZEPHEqualizerDisplaySubClass::BandHintText(Single Decibel, Integer Band) {
  // The one plus sign in the text is the gain's, so removing them all leaves the rest intact; a
  // minus stays.
  return StringReplace(EqualizerBandValueText(Decibel, Band), u"+", u"", {rfReplaceAll});
}

void TZEPHEqualizerDisplaySubClass::SetRect(const TRect& Value) {
  FRect = Value;
  FPadding = static_cast<Integer>(FRect.Height() * 0.08);
}

void TZEPHEqualizerDisplaySubClass::Paint(HDC DC) {
  const TRect& r = FRect;
  const Integer h = r.Height() - 2 * FPadding - 1;
  // The same limits as in BandAt: an area too small to edit is not drawn either.
  if (h <= 0 || r.Width() <= 0 || !DC) return;
  Single values[EqualizerBandCount];
  for (Integer i = 0; i < EqualizerBandCount; ++i) values[i] = FProvider->GetBandValue(i);
  std::vector<TPoint> points = CurvePoints(r, FPadding, values, EqualizerBandCount);
  const TAlphaColor curve = FColorCurve->GetValue(), area1 = FColorCurveArea1->GetValue(),
                    area2 = FColorCurveArea2->GetValue(), preamp = FColorPreamp->GetValue();
  TZCLCairoPaintCanvas* render = SharedPaintRender();
  render->BeginPaint(DC);
  try {
    void* clip = nullptr;
    if (render->IntersectClip(r, clip)) {
      if (!IsColorSet(area1) && !IsColorSet(area2)) {
        render->DrawCurve(curve, points.data(), Integer(points.size()) - 1, 0.3f, 1.0f);
      } else {
        // The curve runs on beyond both sides so that the areas close outside the rectangle.
        points.insert(points.begin(), {TPoint(r.Left - 30, r.Top - 3), TPoint(r.Left - 3, points.front().Y)});
        points.insert(points.end(), {TPoint(r.Right + 3, points.back().Y), TPoint(r.Right + 30, r.Top - 3)});
        // Four points were added to the 20 bands, so the last index is 23; the drawing calls take
        // that index and not the count.
        const Integer high = Integer(points.size()) - 1;
        if (IsColorSet(area1)) render->FillCurve(area1, points.data(), high, 0.3f);
        // Moving the two end points from above the rectangle to below it makes the same outline
        // enclose the other side of the curve.
        points.front() = TPoint(r.Left - 30, r.Bottom + 3);
        points.back() = TPoint(r.Right + 30, r.Bottom + 3);
        if (IsColorSet(area2)) render->FillCurve(area2, points.data(), high, 0.3f);
        // Drawn after the fills so that they don't cover the line; the added ends fall outside the
        // clip.
        render->DrawCurve(curve, points.data(), high, 0.3f, 1.0f);
      }
      // The preamp's fraction is used as it is: +15 dB lies at the bottom of the range.
      if (IsColorSet(preamp)) {
        const Single y = Single(r.Top + FPadding + Round(h * FProvider->GetPreampValue())) + 0.5f;
        render->DrawLine(Single(r.Left), y, Single(r.Right), y, preamp, 1.0f, ssSolid);
      }
      render->RestoreClip(clip);
    }
  } catch (...) {
    // The canvas is shared, so painting has to be ended on the error path as well.
    render->EndPaint();
    throw;
  }
  render->EndPaint();
}

TZCLHintWindow* TZEPHEqualizerDisplaySubClass::CreateHintWindow() {
  // Made without an owner, so the painter has to free it, in MouseUp or in the destructor.
  return Create<TZCLHintWindow>(static_cast<TComponent*>(nullptr));
}

bool TZEPHEqualizerDisplaySubClass::Track(const TPoint& P) {
  Integer band = 0;
  Single value = 0;
  // A move that leaves the band's value unchanged neither refreshes the hint nor calls the
  // provider.
  if (!BandAt(FRect, FPadding, P, band, value) || value == FProvider->GetBandValue(band)) return false;
  // The fraction becomes decibels here: 0.75 * 30 - 15 = 7.5.
  FTrackingHint = BandHintText(value * 30 - 15, band);
  // An override of CreateHintWindow may return null; the drag then goes on without a window.
  if (FHintWindow) {
    const TPoint topLeft = FProvider->DisplayToScreen(FRect.TopLeft());
    const TPoint bottomRight = FProvider->DisplayToScreen(FRect.BottomRight());
    FHintWindow->ShowHintAt(FTrackingHint, TRect(topLeft, bottomRight), 1, 0);
  }
  FProvider->SetBandValue(band, value);
  return true;
}

bool TZEPHEqualizerDisplaySubClass::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  if (Button != mbLeft || Shift.Contains(ssDouble)) return false;
  // The press only starts tracking: a plain click leaves the bands as they are.
  FTracking = true;
  // A second press without a release in between reuses the window.
  if (!FHintWindow) FHintWindow = CreateHintWindow();
  return false;
}

bool TZEPHEqualizerDisplaySubClass::MouseMove(TShiftState, const TPoint& P) { return FTracking && Track(P); }

// The button is not looked at: releasing any of them ends the drag.
void TZEPHEqualizerDisplaySubClass::MouseUp(TMouseButton, TShiftState, const TPoint&) {
  FTracking = false;
  FTrackingHint.clear();
  FreeAndNil(FHintWindow);
}
