/*
 * Keeps a cached rating and turns it into skin frames, with the value coming from a rating service
 * on the pin or, failing that, from a plain integer. DisplayValueChanged only marks the cache
 * dirty; the next GetValue, normally during drawing, reads the pin again. Size and star positions
 * both derive from the skin's frame size and the scaled indent, so GetSizeLimits and
 * DrawBackground must keep the same arithmetic.
 */
#include "zse/controls/ZSE.Controls.Rating.h"

#include <cmath>

#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zeph/base/ZBL.UI.RatingStars.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"

namespace {
const String PinDisplayValue = u"DisplayValue";
}  // namespace

TZSERating::TZSERating(TComponent* AOwner) : TZSECustomDisplay(AOwner) {
  SetControlStyle(ZSEControlStyleFixedSize);
  SetCursor(crHandPoint);  // a click sets the rating
}

void TZSERating::DeclareProperties(TClassDeclaration<TZSERating>& D) {
  using T = TZSERating;
  D.Property(u"IndentBetweenFrames", &T::GetIndentBetweenFrames, &T::SetIndentBetweenFrames).Default(0);
  D.Property(u"SkinLayout", &T::GetSkinLayout, &T::SetSkinLayout).Default(rslStates);
}

void TZSERating::SetIndentBetweenFrames(Integer Value) {
  if (Value == FIndentBetweenFrames) return;
  FIndentBetweenFrames = Value;
  UpdateBounds();
}

void TZSERating::SetSkinLayout(TZSERatingSkinLayout Value) {
  if (Value == FSkinLayout) return;
  FSkinLayout = Value;
  UpdateBounds();
}

// The alternate flag is cleared first because the integer fallback cannot report it; the look left
// by an earlier rating service would otherwise persist.
void TZSERating::ReadValue() {
  FValueDirty = false;
  FAlternate = false;
  IPtr<IZSEBindingServiceRating> rating;
  if (GetBindings()->GetService(PinDisplayValue, rating))
    FValue = rating->GetValue(FAlternate);
  else
    FValue = static_cast<Single>(GetBindings()->GetDataAsIntegerDef(PinDisplayValue, 0));
}

Single TZSERating::GetValue() {
  if (FValueDirty) ReadValue();
  return FValue;
}

void TZSERating::DisplayValueChanged() {
  FValueDirty = true;
  TZSECustomDisplay::DisplayValueChanged();
}

TZSESizeLimits TZSERating::GetSizeLimits() {
  TZSESizeLimits limits;
  TZSETexture* skin = GetSkin();
  if (skin->IsEmpty()) return limits;
  // Five stars have four gaps: frames 16 wide with an indent of 2 at 100 percent scaling give 5 *
  // 16 + 4 * 2 = 88 pixels.
  limits.MinWidth = FSkinLayout == rslStatesAndValues
                        ? skin->GetFrameWidth()
                        : 5 * skin->GetFrameWidth() + 4 * ScaleByDPI(FIndentBetweenFrames, GetCurrentDpi());
  limits.MinHeight = skin->GetFrameHeight();
  limits.MaxWidth = limits.MinWidth;
  limits.MaxHeight = limits.MinHeight;
  return limits;
}

void TZSERating::DrawBackground(TZSERenderBuffer* Target) {
  TZSETexture* skin = GetSkin();
  if (skin->IsEmpty()) return;
  const Single value = GetValue();
  if (FSkinLayout == rslStatesAndValues) {
    // In the default rounding mode nearbyint takes halves to the even number, so 2.5 picks frame 2
    // and 3.5 picks frame 4. A rating of 4 in the alternate look picks frame 9.
    Target->DrawTexture(GetClientRect(), skin, static_cast<Integer>(std::nearbyint(value)) + (FAlternate ? 5 : 0), 255);
    return;
  }
  const TZSECompatibilityMode mode = CompatibilityMode();
  // Below cmv350 the alternate look falls back to the ordinary filled frame.
  const Integer filled = FAlternate && mode >= cmv350 ? 2 : 1;
  // A skin with three frames or fewer has no frame 3, so the rest of a partial star uses the empty
  // frame 0.
  const Integer rest = mode >= cmv400 && skin->GetFrameCount() > 3 ? 3 : 0;
  const Integer cell = skin->GetFrameWidth();
  const Integer step = cell + ScaleByDPI(FIndentBetweenFrames, GetCurrentDpi());
  for (Integer i = 0; i < 5; ++i) {
    const TRect r(i * step, 0, i * step + cell, GetHeight());
    if (value <= i) {
      Target->DrawTexture(r, skin, 0, 255);
    } else if (value >= i + 1) {
      Target->DrawTexture(r, skin, filled, 255);
    } else {
      // With value 2.5, cells of 16 and a step of 18, star 2 starts at 36 and splits at 36 + 8 =
      // 44: filled to the left, rest to the right.
      const Integer split = r.Left + static_cast<Integer>((value - i) * cell);
      Target->DrawTextureClipped(r, skin, filled, TRect(r.Left, r.Top, split, r.Bottom));
      Target->DrawTextureClipped(r, skin, rest, TRect(split, r.Top, r.Right, r.Bottom));
    }
  }
}

void TZSERating::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSECustomDisplay::MouseUp(Button, Shift, P);
  // A bound action takes precedence over rating by click. Without a rating service the click
  // changes nothing, as the integer fallback serves reading alone.
  if (Button != mbLeft || GetBindings()->HasAction()) return;
  IPtr<IZSEBindingServiceRating> rating;
  if (GetBindings()->GetService(PinDisplayValue, rating))
    rating->SetValue(static_cast<Single>(TZBLRatingStars::ValueFromX(P.X, GetWidth())));
}

void ControlsRatingInitialization() {
  RegisterPropertiesLazily<TZSERating>();
  RegisterClass(TZSERating::StaticClass());
}

void ControlsRatingFinalization() { UnRegisterClass(TZSERating::StaticClass()); }
