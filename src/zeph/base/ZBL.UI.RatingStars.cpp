/*
 * Turns each frame of a skin image into a ready strip of five stars and paints a rating by copying
 * slices of those strips. Build must run before Draw, which paints nothing without strips.
 */
#include "zeph/base/ZBL.UI.RatingStars.h"

#include <algorithm>
#include <cmath>

#include "zcl/graphics/ZCL.Graphics.Geometry.h"
#include "zcl/graphics/ZCL.Graphics.SkinImage.h"

TZBLRatingStars::TZBLRatingStars() : FStrips(Create<TZCLObjectListOf<TZCLDib>>()) {}

TZBLRatingStars::~TZBLRatingStars() { Free(FStrips); }

void TZBLRatingStars::Build(TZCLSkinImage* Image) {
  FStrips->Clear();
  if (!Image || Image->Empty()) return;
  const Integer w = Image->FrameWidth();
  const Integer h = Image->FrameHeight();
  if (w <= 0 || h <= 0) return;
  for (Integer i = 0; i < Image->GetFrameCount(); ++i) {
    auto* strip = Create<TZCLDib>(5 * w, h);
    FStrips->Add(strip);
    strip->Reset();
    for (Integer cell = 0; cell < 5; ++cell) Image->Draw(strip->GetCanvas(), TRect(cell * w, 0, (cell + 1) * w, h), i);
  }
}

TSize TZBLRatingStars::GetStarsSize() const {
  if (FStrips->GetCount() == 0) return TSize();
  // The first strip speaks for the rest, as Build gives them all the same frame size.
  return TSize(GetStrip(0)->GetWidth(), GetStrip(0)->GetHeight());
}

void TZBLRatingStars::Draw(TCanvas* Canvas, const TRect& R, Single Value, Integer FilledState, Integer EmptyState,
                           Integer PartialState) {
  const Integer count = GetStateCount();
  if (count == 0) return;
  const TSize size = GetStarsSize();
  TRect stars = R;
  RectCenter(stars, size);
  const Integer width = stars.Width();
  auto strip = [&](Integer State) { return GetStrip(std::clamp(State, 0, count - 1)); };
  // Draws the part [Left, Right) of the strip at its place in the centred rectangle.
  auto part = [&](Integer State, Integer Left, Integer Right) {
    if (Right <= Left) return;
    strip(State)->DrawBlendRect(Canvas, TRect(Left, stars.Top, Right, stars.Bottom),
                                TRect(Left - stars.Left, 0, Right - stars.Left, size.cy), 255, false);
  };
  Value = std::clamp(Value, 0.0f, 5.0f);
  // For a strip 100 wide at 0 and a rating of 3.5, the filled part ends at 70, the partial star
  // spans 60 to 80 and the empty part starts at 80.
  const Integer filledEnd = stars.Left + static_cast<Integer>(width * Value / 5);
  if (PartialState < 0 || PartialState >= count) PartialState = EmptyState;
  const Single whole = std::trunc(Value);
  Integer emptyStart = filledEnd;
  Integer partialStart = 0;
  // A whole rating has no partial star, and equal partial and empty states turn it off too.
  const bool partial = PartialState != EmptyState && Value != whole;
  if (partial) {
    partialStart = stars.Left + static_cast<Integer>(width * whole / 5);
    emptyStart = partialStart + width / 5;
  }
  // The order matters: the filled part comes last and covers the start of the partial star.
  part(EmptyState, emptyStart, stars.Right);
  if (partial) part(PartialState, partialStart, emptyStart);
  part(FilledState, stars.Left, filledEnd);
}

Integer TZBLRatingStars::ValueFromX(Integer X, Integer Width) {
  // The dead zone is a third of a star, measured in real numbers: 6 of 100 is still below it.
  if (Width == 0 || X < static_cast<Double>(Width) / 5 / 3) return 0;
  // Rounds up to the star under X: with a width of 100, 20 gives 1 and 21 gives 2. Positions past
  // the end give 5.
  return std::clamp(static_cast<Integer>(std::ceil(static_cast<Double>(X) * 5 / Width)), 0, 5);
}
