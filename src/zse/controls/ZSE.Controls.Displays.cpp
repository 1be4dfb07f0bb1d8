/*
 * Draws skin controls whose picture follows a bound value, and edits equalizer bands with the
 * mouse. A change of pin "DisplayValue" reaches the virtual DisplayValueChanged; the digit
 * displays then ask GetValueText for the text, fit it to their cells and map its characters to
 * frames while painting, and the state display turns the number into a frame index. The equalizer
 * display instead keeps a service between BeforeRefresh and AfterRefresh, and its painter reads
 * and writes the bands through the display. The glass uses no pin: it copies what is already
 * painted on the target, blurs the copy and paints it back.
 */
#include "zse/controls/ZSE.Controls.Displays.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.Strings.h"
#include "zcl/graphics/ZCL.Graphics.Blend.h"
#include "zcl/graphics/ZCL.Graphics.Render.Cairo.h"
#include "zcl/ui/ZCL.Utils.DPIAware.h"
#include "zse/engine/ZSE.Bindings.Interfaces.h"
#include "zse/engine/ZSE.Hints.h"

namespace {
const String PinDisplayValue = u"DisplayValue";
const String PinAction = u"Action";

// Expects a value of 0 or more: 5 gives "05", 125 stays "125". ZSEFormatTimeText adds the minus
// sign itself, after the parts are built.
String TwoDigits(Int64 Value) { return Value < 10 ? u"0" + IntToStr(Value) : IntToStr(Value); }
}  // namespace

// Unless an overlong text starts with a sign that can be spared, its end is cut. With 3 cells "7"
// becomes "  7", "-123" becomes "123" and "12345" becomes "12-". Digits below 1 counts as 1, so n
// - 1 cannot wrap around.
String ZSEFitDigitsText(const String& Text, Integer Digits) {
  const size_t n = static_cast<size_t>(std::max(Digits, 1));
  const size_t l = Text.size();
  if (l < n) return String(n - l, u' ') + Text;
  if (l == n) return Text;
  if (l == n + 1 && (Text[0] == u'+' || Text[0] == u'-')) return Text.substr(1);
  return Text.substr(0, n - 1) + u"-";
}

// The position in the strip is the frame number: digits are 0 to 9, ":" is 10, "-" is 11 and the
// blank is 12. A skin's digit texture has to keep this order.
Integer ZSEDigitFrameIndex(Char C) {
  static const StringView strip = u"0123456789:- ";
  const size_t i = strip.find(C);
  return i == StringView::npos ? 0 : static_cast<Integer>(i);
}

// 3725 seconds give "01:02:05" in 8 cells, but " 62:05" in 6, where the minutes run on past 59. A
// negative time needs 9 cells for the hours, because the sign takes one.
String ZSEFormatTimeText(Int64 Seconds, Integer Digits, bool HideDots) {
  const bool negative = Seconds < 0;
  // The parts are computed from the absolute value, as / and % on a negative number would put a
  // minus into each of them. In 64 bits even the lowest Integer that TZSETimeDisplay passes can be
  // negated.
  const Int64 total = negative ? -Seconds : Seconds;
  // The blank is as long as the colon, so hiding the dots does not shift the digits.
  const String separator = HideDots ? u" " : u":";
  String text;
  if (Digits > (negative ? 8 : 7))
    text = TwoDigits(total / 3600) + separator + TwoDigits(total / 60 % 60) + separator + TwoDigits(total % 60);
  else
    text = TwoDigits(total / 60) + separator + TwoDigits(total % 60);
  // The sign goes in before the fitting and may be dropped there: -65 seconds in 5 cells make
  // "-01:05", one too long, and show as "01:05".
  return ZSEFitDigitsText(negative ? u"-" + text : text, Digits);
}

// A remainder of exactly 5 rounds up only from an odd tenth: 25 gives 2, 35 gives 4, 26 gives 3.
// Levels 0 to 5 therefore give radius 0, and 100 gives 10.
Integer ZSEBlurRadius(Integer Level) {
  Integer q = Level / 10;
  const Integer r = Level % 10;
  if (r > 5 || (r == 5 && (q & 1))) ++q;
  return q;
}

// ---- display base ------------------------------------------------------------------------------

bool TZSECustomDisplayBindings::GetActionService(const String& PinName, TZSEBindingLink*& Link,
                                                 IPtr<IInterface>& Service) {
  if (TZSEBindings::GetActionService(PinName, Link, Service)) return true;
  // Only a request for "Action" falls back to "DisplayValue"; a failed lookup of another pin stays
  // failed.
  if (!SameText(PinName, PinAction)) return false;
  return TZSEBindings::GetActionService(PinDisplayValue, Link, Service);
}

bool TZSECustomDisplayBindings::HasAction() {
  if (TZSEBindings::HasAction()) return true;
  TZSEBindingLink* link = nullptr;
  IPtr<IZSEBindingServiceAction> action;
  // Keeps step with GetActionService: a link on "DisplayValue" counts as an action only if it
  // offers the action service, so a plain value does not make the display clickable.
  return FindLink(PinDisplayValue, link) && link->GetService(PinDisplayValue, action);
}

TZSECustomBindings* TZSECustomDisplay::CreateBindings() { return Create<TZSECustomDisplayBindings>(this); }

// The handler calls the virtual DisplayValueChanged, so a derived display only overrides that
// method and needs no handler of its own. Overrides of RegisterPins must call this one first or
// the value pin stays unconnected.
void TZSECustomDisplay::RegisterPins() {
  TZSEControl::RegisterPins();
  if (TZSEBindings* bindings = PinBindings())
    bindings->RegisterPinHandler(
        PinDisplayValue, [](TComponent* Owner) { static_cast<TZSECustomDisplay*>(Owner)->DisplayValueChanged(); });
}

void TZSECustomDisplay::DisplayValueChanged() {
  UpdateEnabledFromBindings();
  Invalidate();
}

void TZSECustomDisplay::GetHint(const TPoint& P, TZSEHintData& Data) {
  TZSEControl::GetHint(P, Data);
  IPtr<IZSEBindingServiceHint> hint;
  // The control's own hint wins; the service is asked only if the base left the text empty.
  if (Data.Text.empty() && GetBindings()->GetService(PinDisplayValue, hint)) Data.Text = hint->GetHint();
}

TCursor TZSECustomDisplay::ActionCursorAt(const TPoint& P) {
  return GetBindings()->HasAction() ? TCursor(crHandPoint) : TZSEControl::GetCursorAt(P);
}

// ---- digits --------------------------------------------------------------------------------------

TZSEDigitsDisplay::TZSEDigitsDisplay(TComponent* AOwner) : TZSECustomDisplay(AOwner) {
  SetControlStyle(ZSEControlStyleFixedSize);
  // Starts with blank cells, here three, so that the text already has FDigits characters before a
  // value arrives.
  FDisplayText = ZSEFitDigitsText(String(), FDigits);
}

void TZSEDigitsDisplay::DeclareProperties(TClassDeclaration<TZSEDigitsDisplay>& D) {
  using T = TZSEDigitsDisplay;
  D.Property(u"Digits", &T::GetDigits, &T::SetDigits).Default(3);
  D.Property(u"DisplayText", &T::GetDisplayText, &T::SetDisplayText);
  D.Property(u"IndentBetweenDigits", &T::GetIndentBetweenDigits, &T::SetIndentBetweenDigits).Default(0);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

// Refit reads the value anew instead of trimming the shown text, so characters cut off earlier
// come back when there is room. The bounds follow because GetSizeLimits depends on FDigits.
void TZSEDigitsDisplay::SetDigits(Integer Value) {
  Value = std::max(Value, 1);
  if (Value == FDigits) return;
  FDigits = Value;
  Refit();
  UpdateBounds();
}

void TZSEDigitsDisplay::SetDisplayText(const String& Value) {
  if (Value == FDisplayText) return;
  FDisplayText = Value;
  Invalidate();
}

void TZSEDigitsDisplay::SetIndentBetweenDigits(Integer Value) {
  // The lower bound keeps neighbouring cells from landing on the same spot: a frame 10 wide allows
  // -9 at the least, a step of 1 before DPI scaling.
  Value = std::max(Value, 1 - GetSkin()->GetFrameWidth());
  if (Value == FIndentBetweenDigits) return;
  FIndentBetweenDigits = Value;
  UpdateBounds();
}

String TZSEDigitsDisplay::GetValueText() {
  Integer value = 0;
  return GetBindings()->GetDataAsInteger(PinDisplayValue, value) ? IntToStr(value) : String();
}

// The single way from the bound value to the shown text. GetValueText is virtual, so the time
// display changes the wording here without its own fitting; an empty result becomes blanks.
void TZSEDigitsDisplay::Refit() { SetDisplayText(ZSEFitDigitsText(GetValueText(), FDigits)); }

void TZSEDigitsDisplay::DisplayValueChanged() {
  Refit();
  TZSECustomDisplay::DisplayValueChanged();
}

void TZSEDigitsDisplay::DrawBackground(TZSERenderBuffer* Target) {
  TZSETexture* skin = GetSkin();
  if (skin->IsEmpty()) return;
  const Integer cell = skin->GetFrameWidth();
  // A negative indent makes the cells overlap; the later character is then painted over the
  // earlier one.
  const Integer step = cell + ScaleByDPI(FIndentBetweenDigits, GetCurrentDpi());
  Integer x = 0;
  // Runs over the text, not over FDigits: a DisplayText set from outside is drawn with as many
  // cells as it has characters.
  for (Char c : FDisplayText) {
    Target->DrawTexture(TRect(x, 0, x + cell, GetHeight()), skin, ZSEDigitFrameIndex(c), 255);
    x += step;
  }
}

// Equal minimum and maximum pin the control to the size of its cells. Without a skin the limits
// stay as constructed, since there is no frame to measure.
TZSESizeLimits TZSEDigitsDisplay::GetSizeLimits() {
  TZSESizeLimits limits;
  TZSETexture* skin = GetSkin();
  if (skin->IsEmpty()) return limits;
  limits.MinWidth = skin->GetFrameWidth() * FDigits;
  // There is one gap fewer than digits: 4 digits of width 10 with a scaled indent of 2 need 40 + 6
  // = 46.
  if (FDigits > 1) limits.MinWidth += (FDigits - 1) * ScaleByDPI(FIndentBetweenDigits, GetCurrentDpi());
  limits.MinHeight = skin->GetFrameHeight();
  limits.MaxWidth = limits.MinWidth;
  limits.MaxHeight = limits.MinHeight;
  return limits;
}

// ---- time --------------------------------------------------------------------------------------

TZSETimeDisplay::TZSETimeDisplay(TComponent* AOwner) : TZSEDigitsDisplay(AOwner) {
  FDigits = 6;
  // The base constructor has already made a text for 3 cells, so it is built again for 6.
  FDisplayText = ZSEFitDigitsText(String(), FDigits);
}

void TZSETimeDisplay::DeclareProperties(TClassDeclaration<TZSETimeDisplay>& D) {
  using T = TZSETimeDisplay;
  // Declared again because the default differs from the base; it has to match the 6 set in the
  // constructor.
  D.Property(u"Digits", &T::GetDigits, &T::SetDigits).Default(6);
  D.Property(u"HideDots", &T::GetHideDots, &T::SetHideDots).Default(false);
}

void TZSETimeDisplay::RegisterPins() {
  TZSEDigitsDisplay::RegisterPins();
  // The pin drives the property by name, so "HideDots" must stay the name declared above. Each
  // change goes through SetHideDots and rebuilds the text.
  if (TZSEBindings* bindings = PinBindings()) bindings->RegisterPinProperty(u"Flashing", u"HideDots");
}

void TZSETimeDisplay::SetHideDots(bool Value) {
  if (Value == FHideDots) return;
  FHideDots = Value;
  Refit();
}

String TZSETimeDisplay::GetValueText() {
  Integer seconds = 0;
  if (!GetBindings()->GetDataAsInteger(PinDisplayValue, seconds)) return String();
  return ZSEFormatTimeText(seconds, GetDigits(), FHideDots);
}

// ---- state -------------------------------------------------------------------------------------

void TZSEStateDisplay::DeclareProperties(TClassDeclaration<TZSEStateDisplay>& D) {
  using T = TZSEStateDisplay;
  D.Property(u"State", &T::GetState, &T::SetState).Default(0);
  // Derived from the texture, hence read-only and not stored.
  D.Property(u"States", &T::GetStates).Stored(false);
  D.Property(u"FlipHorizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally).Default(false);
  D.Property(u"FlipVertically", &T::GetFlipVertically, &T::SetFlipVertically).Default(false);
}

Integer TZSEStateDisplay::GetStates() const { return GetSkin()->IsEmpty() ? 0 : GetSkin()->GetFrameCount(); }

// With 4 frames, 7 becomes 3 and -2 becomes 0. Without a skin the count is 0 and the outer max
// keeps the upper bound at 0, so a state only sticks once the texture is there.
void TZSEStateDisplay::SetState(Integer Value) {
  Value = std::clamp(Value, 0, std::max(GetStates() - 1, 0));
  if (Value == FState) return;
  FState = Value;
  Invalidate();
}

void TZSEStateDisplay::DisplayValueChanged() {
  // Missing data shows state 0. SetState repaints by itself when the frame changes, so the base
  // method is not called.
  SetState(GetBindings()->GetDataAsIntegerDef(PinDisplayValue, 0));
  UpdateEnabledFromBindings();
}

void TZSEStateDisplay::DrawBackground(TZSERenderBuffer* Target) {
  if (!GetSkin()->IsEmpty()) Target->DrawTexture(GetClientRect(), GetSkin(), FState, 255);
}

// ---- blurred glass -----------------------------------------------------------------------------

TZSEBlurredGlass::TZSEBlurredGlass(TComponent* AOwner) : TZSEControl(AOwner), FFilter(Create<TZCLBlurFilter>()) {
  SetControlStyle(ZSEControlStyleBackdrop);
}

TZSEBlurredGlass::~TZSEBlurredGlass() {
  // Both buffers are still null if no blur was ever painted.
  Free(FWork);
  Free(FBackdrop);
  Free(FFilter);
}

void TZSEBlurredGlass::DeclareProperties(TClassDeclaration<TZSEBlurredGlass>& D) {
  using T = TZSEBlurredGlass;
  D.Property(u"BlurLevel", &T::GetBlurLevel, &T::SetBlurLevel).Default(0);
  D.Property(u"Color", &T::GetColorResource, &T::SetColorResource);
}

Integer TZSEBlurredGlass::GetBlurRadius() const { return FFilter->GetRadius(); }

void TZSEBlurredGlass::SetBlurLevel(Integer Value) {
  Value = std::clamp(Value, 0, 100);
  FBlurLevel = Value;
  FFilter->SetRadius(ZSEBlurRadius(Value));
  Invalidate();
}

void TZSEBlurredGlass::BoundsChanged() {
  TZSEControl::BoundsChanged();
  FreeAndNil(FBackdrop);
}

void TZSEBlurredGlass::DrawBackground(TZSERenderBuffer* Target) {
  // At level 0 or with no area the copying is skipped and only the base painting remains.
  if (FBlurLevel > 0 && GetWidth() > 0 && GetHeight() > 0) {
    if (!FBackdrop) FBackdrop = TZSERenderBuffer::New(GetWidth(), GetHeight());
    // What lies beneath, blurred in the part the blur can reach.
    FBackdrop->DrawBuffer(Target, GetClientRect(), TPoint(0, 0));
    if (!FWork) FWork = TZSERenderBuffer::New(GetWidth(), GetHeight());
    FWork->DrawBuffer(FBackdrop, GetClientRect(), TPoint(0, 0));
    FFilter->Apply(FWork);
    Target->DrawBuffer(FWork, GetClientRect(), TPoint(0, 0));
  }
  // Comes last so that the control's own painting lies over the blurred picture.
  TZSEControl::DrawBackground(Target);
}

// ---- equalizer ---------------------------------------------------------------------------------

TZCLHintWindow* TZSEEqualizerDisplaySubClass::CreateHintWindow() {
  return Create<TZSEHintWindow>(static_cast<TComponent*>(nullptr));
}

// Lets go of the old service before the links change, so none from a former link is used
// meanwhile. A display being destroyed must not be touched, hence the check before the cast.
void TZSEEqualizerDisplayBindings::BeforeRefresh() {
  if (OwnerDestroying()) return;
  static_cast<TZSEEqualizerDisplay*>(GetOwnerComponent())->FEqualizerService = nullptr;
}

void TZSEEqualizerDisplayBindings::AfterRefresh() {
  if (OwnerDestroying()) return;
  // The result is not looked at: a failed lookup shows as a null service, which the band and mouse
  // methods test for.
  GetService(PinAction, static_cast<TZSEEqualizerDisplay*>(GetOwnerComponent())->FEqualizerService);
}

TZSEEqualizerDisplay::TZSEEqualizerDisplay(TComponent* AOwner)
    : TZSECustomDisplay(AOwner), FPainter(Create<TZSEEqualizerDisplaySubClass>(this, this)) {
  SetControlStyle(ZSEControlStyleFixedSize);
  GetSkin()->SetSupportedValues(TZSETextureAssignedValues{atavHitTest, atavCover, atavMask, atavColor});
}

TZSEEqualizerDisplay::~TZSEEqualizerDisplay() { Free(FPainter); }

// Releases the service while the display is still whole, ahead of the destructors.
void TZSEEqualizerDisplay::BeforeDestruction() {
  FEqualizerService = nullptr;
  TZSECustomDisplay::BeforeDestruction();
}

void TZSEEqualizerDisplay::DeclareProperties(TClassDeclaration<TZSEEqualizerDisplay>& D) {
  using T = TZSEEqualizerDisplay;
  D.Property(u"ColorCurve", &T::GetColorCurveResource, &T::SetColorCurveResource);
  D.Property(u"ColorCurveArea1", &T::GetColorCurveArea1Resource, &T::SetColorCurveArea1Resource);
  D.Property(u"ColorCurveArea2", &T::GetColorCurveArea2Resource, &T::SetColorCurveArea2Resource);
  D.Property(u"ColorPreamp", &T::GetColorPreampResource, &T::SetColorPreampResource);
}

// The colours live in the painter; the display's getters and setters only pass them through, and
// the setters add the repaint.
TZCLResourceColor* TZSEEqualizerDisplay::GetColorCurveResource() const { return FPainter->GetColorCurve(); }
TZCLResourceColor* TZSEEqualizerDisplay::GetColorCurveArea1Resource() const { return FPainter->GetColorCurveArea1(); }
TZCLResourceColor* TZSEEqualizerDisplay::GetColorCurveArea2Resource() const { return FPainter->GetColorCurveArea2(); }
TZCLResourceColor* TZSEEqualizerDisplay::GetColorPreampResource() const { return FPainter->GetColorPreamp(); }
TAlphaColor TZSEEqualizerDisplay::GetColorCurve() const { return GetColorCurveResource()->GetValue(); }
TAlphaColor TZSEEqualizerDisplay::GetColorCurveArea1() const { return GetColorCurveArea1Resource()->GetValue(); }
TAlphaColor TZSEEqualizerDisplay::GetColorCurveArea2() const { return GetColorCurveArea2Resource()->GetValue(); }
TAlphaColor TZSEEqualizerDisplay::GetColorPreamp() const { return GetColorPreampResource()->GetValue(); }

void TZSEEqualizerDisplay::SetColorCurve(TAlphaColor Value) {
  GetColorCurveResource()->SetValue(Value);
  Invalidate();
}

void TZSEEqualizerDisplay::SetColorCurveResource(TZCLResourceColor* Value) {
  GetColorCurveResource()->Assign(Value);
  Invalidate();
}

void TZSEEqualizerDisplay::SetColorCurveArea1(TAlphaColor Value) {
  GetColorCurveArea1Resource()->SetValue(Value);
  Invalidate();
}

void TZSEEqualizerDisplay::SetColorCurveArea1Resource(TZCLResourceColor* Value) {
  GetColorCurveArea1Resource()->Assign(Value);
  Invalidate();
}

void TZSEEqualizerDisplay::SetColorCurveArea2(TAlphaColor Value) {
  GetColorCurveArea2Resource()->SetValue(Value);
  Invalidate();
}

void TZSEEqualizerDisplay::SetColorCurveArea2Resource(TZCLResourceColor* Value) {
  GetColorCurveArea2Resource()->Assign(Value);
  Invalidate();
}

void TZSEEqualizerDisplay::SetColorPreamp(TAlphaColor Value) {
  GetColorPreampResource()->SetValue(Value);
  Invalidate();
}

void TZSEEqualizerDisplay::SetColorPreampResource(TZCLResourceColor* Value) {
  GetColorPreampResource()->Assign(Value);
  Invalidate();
}

TZSECustomBindings* TZSEEqualizerDisplay::CreateBindings() { return Create<TZSEEqualizerDisplayBindings>(this); }

void TZSEEqualizerDisplay::RegisterPins() {
  TZSECustomDisplay::RegisterPins();
  RegisterRepaintingActionPin();
}

Single TZSEEqualizerDisplay::GetBandValue(Integer Band) {
  // Bands count from 0. A band out of range or a missing service reads 0, the bottom of the scale,
  // whereas 0 dB reads 0.5.
  if (Band < 0 || Band >= EqualizerBandCount || !FEqualizerService) return 0;
  return EqualizerDecibelToPercent(FEqualizerService->GetBand(Band)) / 100;
}

void TZSEEqualizerDisplay::SetBandValue(Integer Band, Single Value) {
  if (Band < 0 || Band >= EqualizerBandCount || !FEqualizerService) return;
  // The inverse of GetBandValue: the fraction is scaled to percent first, then turned into
  // decibels.
  FEqualizerService->SetBand(Band, EqualizerPercentToDecibel(Value * 100));
}

Single TZSEEqualizerDisplay::GetPreampValue() {
  if (!FEqualizerService) return 0;
  return EqualizerDecibelToPercent(FEqualizerService->GetPreamp()) / 100;
}

TRect TZSEEqualizerDisplay::GetCurveRect() const { return FPainter->GetRect(); }

Integer TZSEEqualizerDisplay::GetPadding() const { return FPainter->GetPadding(); }

String TZSEEqualizerDisplay::GetTrackingHint() const { return FPainter->GetTrackingHint(); }

// A 200 x 100 control with margins of 10 at the sides and 5 above and below gets the curve area
// 10, 5, 190, 95. It depends on both size and skin, so both change methods call it.
void TZSEEqualizerDisplay::UpdateCurveRect() {
  const TRect margins = GetSkin()->IsEmpty() ? TRect() : GetSkin()->GetContentOffsets();
  FPainter->SetRect(TRect(margins.Left, margins.Top, GetWidth() - margins.Right, GetHeight() - margins.Bottom));
}

void TZSEEqualizerDisplay::BoundsChanged() {
  TZSECustomDisplay::BoundsChanged();
  UpdateCurveRect();
}

void TZSEEqualizerDisplay::TextureChanged() {
  TZSECustomDisplay::TextureChanged();
  UpdateCurveRect();
}

void TZSEEqualizerDisplay::DrawContent(TZSERenderBuffer* Target) {
  if (!Target->Empty()) FPainter->Paint(Target->GetDC());
}

void TZSEEqualizerDisplay::MouseDown(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  TZSECustomDisplay::MouseDown(Button, Shift, P);
  // The painter's result tells whether a repaint is due. Without a service it is not even asked,
  // so no drag can begin.
  if (FEqualizerService && FPainter->MouseDown(Button, Shift, P)) Invalidate();
}

void TZSEEqualizerDisplay::MouseMove(TShiftState Shift, const TPoint& P) {
  TZSECustomDisplay::MouseMove(Shift, P);
  if (FEqualizerService && FPainter->MouseMove(Shift, P)) Invalidate();
}

void TZSEEqualizerDisplay::MouseUp(TMouseButton Button, TShiftState Shift, const TPoint& P) {
  // Not tied to the service, unlike the other two mouse methods: a drag must end even if the link
  // was lost while the button was down.
  FPainter->MouseUp(Button, Shift, P);
  TZSECustomDisplay::MouseUp(Button, Shift, P);
}

void ControlsDisplaysInitialization() {
  RegisterPropertiesLazily<TZSEDigitsDisplay>();
  RegisterPropertiesLazily<TZSETimeDisplay>();
  RegisterPropertiesLazily<TZSEStateDisplay>();
  RegisterPropertiesLazily<TZSEBlurredGlass>();
  RegisterPropertiesLazily<TZSEEqualizerDisplay>();
  RegisterClasses({TZSEBlurredGlass::StaticClass(), TZSEStateDisplay::StaticClass(), TZSEDigitsDisplay::StaticClass(),
                   TZSETimeDisplay::StaticClass(), TZSEEqualizerDisplay::StaticClass()});
}

void ControlsDisplaysFinalization() {
  // Must name the same classes as the registration above; a new display has to be added to both
  // lists.
  UnRegisterClasses({TZSEBlurredGlass::StaticClass(), TZSEStateDisplay::StaticClass(),
                     TZSEDigitsDisplay::StaticClass(), TZSETimeDisplay::StaticClass(),
                     TZSEEqualizerDisplay::StaticClass()});
}
