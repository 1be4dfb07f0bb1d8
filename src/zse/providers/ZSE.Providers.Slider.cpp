/*
 * Holds one float position inside a range and shows it to bindings as a percentage, while keeping
 * it in step with a core property. A change from the skin enters through the "Action" service, is
 * turned from percent into the slider's units, clamped, written to the core and then announced. A
 * change from the core arrives as a message and takes the same path, with FSyncLock raised so that
 * the write is left out. Tying to a property hooks the core messages, and this must be undone
 * before destruction. The volume variant adds a mute state that makes the percentage read 0
 * without touching the stored position.
 */
#include "zse/providers/ZSE.Providers.Slider.h"

#include <cmath>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zeph/core/ZEPH.Core.Messages.h"

namespace {

// "Action": the slider in percent. A separate object, as the slider's own Position speaks its units.
class TZSEProviderSliderActionService : public TZSEBindingProviderCustomService,
                                        public IZSEBindingServiceHint,
                                        public IZSEBindingServiceActionSlider,
                                        public IZSEBindingServiceAccessibility {
  ZCL_CLASS(TZSEProviderSliderActionService, TZSEBindingProviderCustomService)
  RTL_INTERFACES(TZSEBindingProviderCustomService, IZSEBindingServiceHint, IZSEBindingServiceActionSlider,
                 IZSEBindingServiceAccessibility)
 public:
  explicit TZSEProviderSliderActionService(TZSEProviderSlider* AOwner)
      : TZSEBindingProviderCustomService(AOwner), FSlider(AOwner) {}
  String GetHint() override { return FSlider->GetCurrentHint(); }
  // Position is a percentage here; it is clamped and converted to units before formatting, so 150
  // gives the text for 100.
  String GetValueText(Single Position) override { return FSlider->GetPercentText(Position); }
  bool GetImmediateChanging() override { return FSlider->GetPositionImmediateChanging(); }
  Single GetPosition() override { return FSlider->GetPositionPercent(); }
  // A negative default means there is none: the result is False and Value stays untouched. The
  // volume slider takes this path with its -1.
  bool GetDefaultPosition(Single& Value) override {
    if (FSlider->GetPositionDefault() < 0) return false;
    Value = FSlider->ToPercent(FSlider->GetPositionDefault());
    return true;
  }
  // Turns the small change from units into percent: 0.05 in a range of 0..1 gives 5. The division
  // relies on the gap of 0.1 that the range setters keep between minimum and maximum.
  Single GetStep() override {
    return FSlider->GetPositionSmallChange() * 100 / (FSlider->GetPositionMax() - FSlider->GetPositionMin());
  }
  void SetPosition(Single Value) override { FSlider->SetPosition(FSlider->FromPercent(Value)); }
  bool GetAccessible() override { return FSlider->GetAccessible(); }

 private:
  TZSEProviderSlider* FSlider;
};

}  // namespace

// "Progress": the percent as integer and text.
class TZSEProviderSliderDataService : public TZCLUnknownObject,
                                      public IZSEBindingServiceDataText,
                                      public IZSEBindingServiceDataInteger {
  ZCL_CLASS(TZSEProviderSliderDataService, TZCLUnknownObject)
  RTL_INTERFACES(TZCLUnknownObject, IZSEBindingServiceDataText, IZSEBindingServiceDataInteger)
 public:
  explicit TZSEProviderSliderDataService(TZSEProviderSlider* ASlider) : FSlider(ASlider) {}
  String GetTextValue() override { return FSlider->GetProgressText(); }
  // Cuts the fraction instead of rounding, so 99.9 percent reads as 99.
  Integer GetIntegerValue() override { return static_cast<Integer>(std::trunc(FSlider->GetPositionPercent())); }

 private:
  TZSEProviderSlider* FSlider;
};

// ---- TZSEProviderSlider ---------------------------------------------------------------------------

TZSEProviderSlider::TZSEProviderSlider(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  // The two names must match those in AnnounceChanges, or bindings would not hear of changes.
  GetBinding()->RegisterService(u"Action", new TZSEProviderSliderActionService(this));
  GetBinding()->RegisterService(u"Progress", new TZSEProviderSliderDataService(this));
}

// Untying first takes the object off the core's message hooks, so no message reaches it while it
// is being taken apart.
void TZSEProviderSlider::BeforeDestruction() {
  SetPropertyID(0);
  inherited::BeforeDestruction();
}

void TZSEProviderSlider::DeclareProperties(TClassDeclaration<TZSEProviderSlider>& D) {
  using T = TZSEProviderSlider;
  D.Property(u"Position", &T::GetPosition, &T::SetPosition).Stored(false);
  D.Property(u"PositionDefault", &T::GetPositionDefault, &T::SetPositionDefault).Stored(&T::IsPositionDefaultStored);
  D.Property(u"PositionImmediateChanging", &T::GetPositionImmediateChanging, &T::SetPositionImmediateChanging)
      .Default(true);
  D.Property(u"PositionMax", &T::GetPositionMax, &T::SetPositionMax).Stored(&T::IsPositionMaxStored);
  D.Property(u"PositionMin", &T::GetPositionMin, &T::SetPositionMin).Stored(&T::IsPositionMinStored);
  D.Property(u"PositionSmallChange", &T::GetPositionSmallChange, &T::SetPositionSmallChange)
      .Stored(&T::IsPositionSmallChangeStored);
  D.Event(u"OnGetFormattedValue", &T::OnGetFormattedValue);
  D.Event(u"OnGetHint", &T::OnGetHint);
}

// The values compared here and below repeat the field initializers in the class. Change both
// together, or a property left out of the stream would load with a different value.
bool TZSEProviderSlider::IsPositionDefaultStored() const { return !ProviderSameValue(FPositionDefault, 0, 0.0001); }
bool TZSEProviderSlider::IsPositionMaxStored() const { return !ProviderSameValue(FPositionMax, 100, 0.0001); }
bool TZSEProviderSlider::IsPositionMinStored() const { return !ProviderSameValue(FPositionMin, 0, 0.0001); }
bool TZSEProviderSlider::IsPositionSmallChangeStored() const {
  return !ProviderSameValue(FPositionSmallChange, 3, 0.0001);
}

// Moving from one property to another unhooks and hooks again, so the object is hooked once at
// most. The new ID must be set before Refresh, because SyncFromPlayer returns at once while it is
// 0.
void TZSEProviderSlider::SetPropertyID(Integer Value) {
  if (FPropertyID == Value) return;
  if (FPropertyID != 0) ProviderUnhookCore(this);
  FPropertyID = 0;
  if (Value == 0) return;
  FPropertyID = Value;
  ProviderHookCore(this);
  Refresh();
}

void TZSEProviderSlider::SetAccessible(bool Value) {
  if (FAccessible == Value) return;
  FAccessible = Value;
  // "Progress" is not announced, as its percentage does not depend on FAccessible.
  GetBinding()->Changed(u"Action");
}

void TZSEProviderSlider::SetPosition(Single Value) {
  if (Value <= FPositionMin) Value = FPositionMin;
  if (Value >= FPositionMax) Value = FPositionMax;
  // An unchanged value ends here, with neither a write to the core nor an announcement.
  if (Value == FPosition) return;
  FPosition = Value;
  PositionChanged();
}

void TZSEProviderSlider::SetPositionMax(Single Value) {
  Value = std::max(Value, FPositionMin + 0.1f);
  if (Value == FPositionMax) return;
  FPositionMax = Value;
  // Setting the position again clamps it to the new range: with 80 and a new maximum of 50 it
  // becomes 50, which also reaches a tied property.
  SetPosition(FPosition);
}

void TZSEProviderSlider::SetPositionMin(Single Value) {
  Value = std::min(Value, FPositionMax - 0.1f);
  if (Value == FPositionMin) return;
  FPositionMin = Value;
  SetPosition(FPosition);
}

void TZSEProviderSlider::SetPositionSmallChange(Single Value) {
  if (std::fabs(Value) <= 0.0001f) return;
  FPositionSmallChange = std::max(Value, 0.0f);
}

Single TZSEProviderSlider::FromPercent(Single Percent) const {
  // Written as a negation so that NaN, for which each comparison is false, becomes 0 as well. In a
  // range of 10..20, 25 percent gives 12.5.
  if (!(Percent > 0)) Percent = 0;
  Percent = std::min(Percent, 100.0f);
  return FPositionMin + (FPositionMax - FPositionMin) * Percent / 100;
}

String TZSEProviderSlider::ValueText(Single Value) {
  if (!FAccessible) return String();
  String text = FormatValue(Value);
  // The handler receives Value in the slider's units, not in percent, and may replace the text.
  if (OnGetHint) OnGetHint(this, text, Value);
  return text;
}

String TZSEProviderSlider::GetProgressText() {
  String text = FormatFloat(u"0.00", GetPositionPercent()) + u"%";
  // The handler gets the stored position. For a muted volume the text starts as "0.00%" while this
  // argument still holds the real level.
  if (OnGetFormattedValue) OnGetFormattedValue(this, text, FPosition);
  return text;
}

// The reverse of FromPercent, but without clamping: 12.5 in a range of 10..20 gives 25.
Single TZSEProviderSlider::ToPercent(Single Value) const {
  return (Value - FPositionMin) * 100 / (FPositionMax - FPositionMin);
}

void TZSEProviderSlider::SyncFromPlayer(const void* Data) {
  if (FPropertyID == 0) return;
  // SetPosition runs PositionChanged before it returns, so the raised lock covers exactly this
  // call and the core's own value is not sent back to it.
  ++FSyncLock;
  SetPosition(GetPlayerFloatValue(Data, static_cast<Cardinal>(FPropertyID), FPositionMin));
  --FSyncLock;
}

void TZSEProviderSlider::AnnounceChanges() {
  GetBinding()->Changed(u"Action");
  GetBinding()->Changed(u"Progress");
}

void TZSEProviderSlider::PositionChanged() {
  // The write needs an accessible slider, a tied property and a value that did not come from the
  // core. The announcement below follows in either case.
  if (FAccessible && FSyncLock == 0 && FPropertyID != 0)
    CorePropertySetFloat(static_cast<Cardinal>(FPropertyID), FPosition);
  AnnounceChanges();
}

Single TZSEProviderSlider::GetPositionPercent() const { return ToPercent(FPosition); }

String TZSEProviderSlider::FormatValue(Single Value) { return FormatFloat(u"0.00", ToPercent(Value)) + u"%"; }

String TZSEProviderSlider::GetCurrentHint() { return ValueText(FPosition); }

String TZSEProviderSlider::GetPercentText(Single Percent) { return ValueText(FromPercent(Percent)); }

void TZSEProviderSlider::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT&) {
  if (Message != ZEPH_EVENT_PROPERTY_CHANGED || FPropertyID == 0 || Param1 != FPropertyID) return;
  // The position is updated first so that the text shows the new value. The text is empty while
  // the slider is not accessible, and then no notification appears.
  SyncFromPlayer(Param2);
  const String text = ValueText(FPosition);
  if (!text.empty()) CoreShowNotification(text, true);
}

void TZSEProviderSlider::Refresh() { SyncFromPlayer(nullptr); }

// ---- TZSEProviderVolume ---------------------------------------------------------------------------

TZSEProviderVolume::TZSEProviderVolume(TComponent* AOwner) : TZSEProviderSlider(AOwner) {
  // No property is tied yet, so these setters cannot write to the core.
  SetPositionSmallChange(0.05f);
  SetPositionMin(0);
  SetPositionMax(1);
  SetPositionDefault(-1);
}

// Ties the property once the object is fully built, as SetPropertyID leads through Refresh to the
// virtual SyncFromPlayer. The range of 0..1 is already in place, so the value read is clamped
// correctly.
void TZSEProviderVolume::AfterConstruction() {
  inherited::AfterConstruction();
  SetPropertyID(ZEPH_PROP_VOLUME);
}

void TZSEProviderVolume::DeclareProperties(TClassDeclaration<TZSEProviderVolume>& D) {
  D.Property(u"Mute", &TZSEProviderVolume::GetMute, &TZSEProviderVolume::SetMute).Stored(false);
  D.Publish(u"PositionMax").Stored(false);
  D.Publish(u"PositionMin").Stored(false);
}

void TZSEProviderVolume::SetMute(bool Value) {
  if (FMute == Value) return;
  // Must be set before Refresh: that leads back here through SyncFromPlayer, and the equality
  // check above ends the loop once the field agrees with the core.
  FMute = Value;
  AnnounceChanges();
  Refresh();
}

// Rounds to two decimals so that float noise does not cost a whole percent where the value is cut
// later: 28.999998 becomes 29, not 28.
Single TZSEProviderVolume::ToPercent(Single Value) const {
  return static_cast<Single>(std::round(inherited::ToPercent(Value) * 100.0) / 100.0);
}

// The stored position is kept during mute, so unmuting brings back the old percentage.
Single TZSEProviderVolume::GetPositionPercent() const { return FMute ? 0 : inherited::GetPositionPercent(); }

String TZSEProviderVolume::FormatValue(Single Value) {
  return LangGetPlayerMsg(10, u"Volume:") + u" " + IntToStr(static_cast<Integer>(std::trunc(ToPercent(Value)))) + u"%";
}

void TZSEProviderVolume::SyncFromPlayer(const void* Data) {
  inherited::SyncFromPlayer(Data);
  SetMute(CorePropertyGetInt(ZEPH_PROP_MUTE, 0) != 0);
}

void TZSEProviderVolume::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) {
  // Handles the volume property; a mute message passes through it without effect, as its ID
  // differs from the tied one.
  inherited::CoreMessage(Message, Param1, Param2, Result);
  if (Message != ZEPH_EVENT_PROPERTY_CHANGED || Param1 != static_cast<Integer>(ZEPH_PROP_MUTE)) return;
  HRESULT read = S_OK;
  SetMute(ReadIntParam(Param2, read, 0) != 0);
  // The 0 is passed explicitly because ValueText formats the value it is given and does not look
  // at the mute state.
  CoreShowNotification(ValueText(FMute ? 0 : GetPosition()), true);
}

void ProvidersSliderInitialization() {
  RegisterPropertiesLazily<TZSEProviderSlider>();
  RegisterPropertiesLazily<TZSEProviderVolume>();
}
