/*
 * Publishes the player's equalizer to skin elements as named binding services and as declared
 * properties. Reads and writes made through a service pass to the provider. A new slider position
 * goes to the player, and the cached value follows later, when a core message makes Update compare
 * the caches with the player and announce the differences. The two switches bypass the caches and
 * ask the player directly. The names registered in the constructor have to match those passed to
 * Changed, or an announcement would name an unknown service.
 */
#include "zse/providers/ZSE.Providers.Equalizer.h"

#include <cmath>

#include "rtl/RTL.Numbers.h"
#include "rtl/RTL.TypInfo.h"
#include "zcl/base/ZCL.MUI.Messages.h"
#include "zcl/base/ZCL.MUI.h"
#include "zeph/core/ZEPH.Core.Messages.h"

// ---- services -------------------------------------------------------------------------------------

namespace {

class TZSEProviderEqualizerService : public TZSEBindingProviderCustomService {
  ZCL_CLASS(TZSEProviderEqualizerService, TZSEBindingProviderCustomService)
 public:
  explicit TZSEProviderEqualizerService(TZSEProviderEqualizer* AOwner) : TZSEBindingProviderCustomService(AOwner) {}

 protected:
  // The unchecked cast holds because the constructor accepts nothing but a TZSEProviderEqualizer
  // as owner.
  TZSEProviderEqualizer* Equalizer() const { return static_cast<TZSEProviderEqualizer*>(FOwner); }
};

// Does the whole slider protocol on top of three virtuals: a subclass says where the decibels are
// read, where they are written and how a position is worded. Decibels are the unit inside;
// positions are converted on the way in and on the way out.
class TZSEProviderEqualizerServiceCustomSlider : public TZSEProviderEqualizerService,
                                                 public IZSEBindingServiceDataInteger,
                                                 public IZSEBindingServiceHint,
                                                 public IZSEBindingServiceDataText,
                                                 public IZSEBindingServiceActionSlider {
  ZCL_CLASS(TZSEProviderEqualizerServiceCustomSlider, TZSEProviderEqualizerService)
  RTL_INTERFACES(TZSEProviderEqualizerService, IZSEBindingServiceDataInteger, IZSEBindingServiceHint,
                 IZSEBindingServiceDataText, IZSEBindingServiceActionSlider)
 public:
  using TZSEProviderEqualizerService::TZSEProviderEqualizerService;
  virtual Single GetDbValue() = 0;
  virtual void SetDbValue(Single Value) = 0;
  virtual String GetPositionText(Single Percent) = 0;

  // Hundredths of a decibel, rounded to the nearest: -2.5 dB gives -250, and 0.126 dB gives 13
  // where a plain cast would give 12.
  Integer GetIntegerValue() override { return static_cast<Integer>(std::lround(GetDbValue() * 100)); }
  // The hint words the current value just as GetValueText words a given position, since both go
  // through GetPositionText.
  String GetHint() override { return GetPositionText(EqualizerDecibelToPercent(GetDbValue())); }
  String GetTextValue() override { return EqualizerBandValueText(GetDbValue()); }
  String GetValueText(Single Position) override { return GetPositionText(Position); }
  bool GetImmediateChanging() override { return true; }
  Single GetPosition() override { return EqualizerDecibelToPercent(GetDbValue()); }
  // The default is 0 dB, which is not the start of the scale: decibels run to both sides of it.
  bool GetDefaultPosition(Single& Value) override {
    Value = EqualizerDecibelToPercent(0);
    return true;
  }
  // One step is a quarter of a decibel. The conversion yields a place on the scale, not a length,
  // so the place of 0 dB is subtracted; without that the step would include the whole lower half
  // of the scale.
  Single GetStep() override { return EqualizerDecibelToPercent(0.25f) - EqualizerDecibelToPercent(0); }
  // Doesn't touch the cache, so GetPosition can go on returning the old place until the player
  // reports the change and Update runs.
  void SetPosition(Single Value) override { SetDbValue(EqualizerPercentToDecibel(Value)); }
};

class TZSEProviderEqualizerServiceBandSlider : public TZSEProviderEqualizerServiceCustomSlider {
  ZCL_CLASS(TZSEProviderEqualizerServiceBandSlider, TZSEProviderEqualizerServiceCustomSlider)
 public:
  TZSEProviderEqualizerServiceBandSlider(TZSEProviderEqualizer* AOwner, Integer ABand)
      : TZSEProviderEqualizerServiceCustomSlider(AOwner), FBand(ABand) {}
  Single GetDbValue() override { return Equalizer()->GetBandValue(FBand); }
  void SetDbValue(Single Value) override { Equalizer()->SetBandValue(FBand, Value); }
  // Passes the band along, unlike GetTextValue, so that the text can depend on it.
  String GetPositionText(Single Percent) override {
    return EqualizerBandValueText(EqualizerPercentToDecibel(Percent), FBand);
  }

 private:
  // Zero-based index into the provider's FBands. GetBandValue does no range check, so it has to
  // stay below EqualizerBandCount, as the loop in the constructor ensures.
  Integer FBand;
};

class TZSEProviderEqualizerServicePreampSlider : public TZSEProviderEqualizerServiceCustomSlider {
  ZCL_CLASS(TZSEProviderEqualizerServicePreampSlider, TZSEProviderEqualizerServiceCustomSlider)
 public:
  using TZSEProviderEqualizerServiceCustomSlider::TZSEProviderEqualizerServiceCustomSlider;
  Single GetDbValue() override { return Equalizer()->GetPreampValue(); }
  void SetDbValue(Single Value) override { Equalizer()->SetPreampValue(Value); }
  // The caption is fetched on each call and not kept, so a change of language shows the next time
  // the text is asked for.
  String GetPositionText(Single Percent) override {
    return LangGet(u"DSPDialog", u"lbPreamp", String()) + u" [" +
           EqualizerBandValueText(EqualizerPercentToDecibel(Percent)) + u"]";
  }
};

class TZSEProviderEqualizerServicePreset : public TZSEProviderEqualizerService, public IZSEBindingServiceDataText {
  ZCL_CLASS(TZSEProviderEqualizerServicePreset, TZSEProviderEqualizerService)
  RTL_INTERFACES(TZSEProviderEqualizerService, IZSEBindingServiceDataText)
 public:
  using TZSEProviderEqualizerService::TZSEProviderEqualizerService;
  String GetTextValue() override { return Equalizer()->GetPresetText(); }
};

// A switch of the equalizer: reads the property, executing flips it.
class TZSEProviderEqualizerServiceSwitch : public TZSEProviderEqualizerService,
                                           public IZSEBindingServiceDataBoolean,
                                           public IZSEBindingServiceAction {
  ZCL_CLASS(TZSEProviderEqualizerServiceSwitch, TZSEProviderEqualizerService)
  RTL_INTERFACES(TZSEProviderEqualizerService, IZSEBindingServiceDataBoolean, IZSEBindingServiceAction)
 public:
  using TZSEProviderEqualizerService::TZSEProviderEqualizerService;
  virtual bool Get() = 0;
  virtual void Set(bool Value) = 0;
  bool GetBooleanValue() override { return Get(); }
  // Reads the player's state right before writing its opposite, so a switch that was changed
  // elsewhere is still flipped from its real state.
  void Execute() override { Set(!Get()); }
};

class TZSEProviderEqualizerServiceAuto : public TZSEProviderEqualizerServiceSwitch {
  ZCL_CLASS(TZSEProviderEqualizerServiceAuto, TZSEProviderEqualizerServiceSwitch)
 public:
  using TZSEProviderEqualizerServiceSwitch::TZSEProviderEqualizerServiceSwitch;
  bool Get() override { return Equalizer()->GetAuto(); }
  void Set(bool Value) override { Equalizer()->SetAuto(Value); }
};

class TZSEProviderEqualizerServiceEnabled : public TZSEProviderEqualizerServiceSwitch {
  ZCL_CLASS(TZSEProviderEqualizerServiceEnabled, TZSEProviderEqualizerServiceSwitch)
 public:
  using TZSEProviderEqualizerServiceSwitch::TZSEProviderEqualizerServiceSwitch;
  bool Get() override { return Equalizer()->GetEnabled(); }
  void Set(bool Value) override { Equalizer()->SetEnabled(Value); }
};

// Builds the service name from the zero-based index: 0 gives "Band0". The constructor and Update
// share it, which keeps the two spellings alike.
String BandName(Integer Band) { return u"Band" + IntToStr(Band); }

}  // namespace

// ---- TZSEProviderEqualizer ------------------------------------------------------------------------

TZSEProviderEqualizer::TZSEProviderEqualizer(TComponent* AOwner) : TZSECustomProvider(AOwner) {
  ProviderHookCore(this);
  TZSEBindingProvider* binding = GetBinding();
  // The provider itself serves "Curve", as it can reach the bands and the preamplifier together;
  // the other services are small objects that point back to it.
  binding->RegisterService(u"Curve", this);
  for (Integer band = 0; band < EqualizerBandCount; ++band)
    binding->RegisterService(BandName(band), new TZSEProviderEqualizerServiceBandSlider(this, band));
  binding->RegisterService(u"Preamp", new TZSEProviderEqualizerServicePreampSlider(this));
  binding->RegisterService(u"Preset", new TZSEProviderEqualizerServicePreset(this));
  binding->RegisterService(u"Auto", new TZSEProviderEqualizerServiceAuto(this));
  binding->RegisterService(u"Enabled", new TZSEProviderEqualizerServiceEnabled(this));
}

void TZSEProviderEqualizer::BeforeDestruction() {
  // Unhooks while the object is still whole. Left to the destructor, a core message could arrive
  // when FPresetName is already gone.
  ProviderUnhookCore(this);
  inherited::BeforeDestruction();
}

void TZSEProviderEqualizer::DeclareProperties(TClassDeclaration<TZSEProviderEqualizer>& D) {
  using T = TZSEProviderEqualizer;
  // Stored(false) keeps these values out of a saved component: they belong to the player, and
  // loading the component would otherwise overwrite the user's settings.
  D.Property(u"Auto", &T::GetAuto, &T::SetAuto).Stored(false);
  D.Property(u"Enabled", &T::GetEnabled, &T::SetEnabled).Stored(false);
  // One getter and setter pair serves the bands, with the index bound to the property. The
  // property is called "BandValue0" where the service is "Band0".
  for (Integer band = 0; band < EqualizerBandCount; ++band)
    D.Property(u"BandValue" + IntToStr(band), band, &T::GetBandValue, &T::SetBandValue).Stored(false);
  D.Property(u"PreampValue", &T::GetPreampValue, &T::SetPreampValue).Stored(false);
}

bool TZSEProviderEqualizer::GetAuto() const { return CorePropertyGetInt(ZEPH_PROP_EQ_AUTO_PRESETS, 0) != 0; }

// True is written as -1, but GetAuto takes any value other than 0 as true, so the reader doesn't
// depend on that exact number.
void TZSEProviderEqualizer::SetAuto(bool Value) { CorePropertySetInt(ZEPH_PROP_EQ_AUTO_PRESETS, Value ? -1 : 0); }

bool TZSEProviderEqualizer::GetEnabled() const { return CorePropertyGetInt(ZEPH_PROP_EQ_ENABLED, 0) != 0; }

void TZSEProviderEqualizer::SetEnabled(bool Value) { CorePropertySetInt(ZEPH_PROP_EQ_ENABLED, Value ? -1 : 0); }

void TZSEProviderEqualizer::SetBandValue(Integer Band, Single Value) { CoreEqualizerSetBand(Band, Value); }

void TZSEProviderEqualizer::SetPreampValue(Single Value) { CorePropertySetFloat(ZEPH_PROP_EQ_PREAMP, Value); }

// FPresetName is filled by ZEPH_EVENT_EQ_PRESET_CHANGED alone, so the fallback shows until such a
// message brings a name. The fallback is looked up on request, which lets it follow the language.
String TZSEProviderEqualizer::GetPresetText() const {
  return FPresetName.empty() ? LangGetPlayerMsg(15, u"Custom") : FPresetName;
}

// The constructor doesn't call this, so the bands and the preamplifier read as 0 dB until the
// first run. Running it again without a change in the player announces nothing.
void TZSEProviderEqualizer::Update() {
  bool changed = false;
  const Single preamp = CorePropertyGetFloat(ZEPH_PROP_EQ_PREAMP, 0);
  if (!ProviderSameValue(preamp, FPreamp, 0.0001)) {
    // The cache is set before Changed, because a client that reads the service in reply gets
    // FPreamp and not the player's value.
    FPreamp = preamp;
    changed = true;
    GetBinding()->Changed(u"Preamp");
  }
  for (Integer band = 0; band < EqualizerBandCount; ++band) {
    const Single value = CoreEqualizerGetBand(band);
    if (ProviderSameValue(value, FBands[band], 1e-12)) continue;
    FBands[band] = value;
    changed = true;
    GetBinding()->Changed(BandName(band));
  }
  // Sent once, after the caches are complete, so a client that draws the whole curve sees a
  // consistent set. A preset that moves ten bands gives ten band announcements and one "Curve".
  if (changed) GetBinding()->Changed(u"Curve");
}

void TZSEProviderEqualizer::CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT&) {
  switch (Message) {
    case ZEPH_EVENT_SETTINGS_APPLIED:
      Update();
      break;
    case ZEPH_EVENT_PROPERTY_CHANGED:
      // Nothing here picks out a single band, so Update compares the lot. The casts bring the
      // constants to the signed type of Param1.
      if (Param1 == static_cast<Integer>(ZEPH_PROP_EQ_PREAMP) || Param1 == static_cast<Integer>(ZEPH_PROP_EQ_BAND))
        Update();
      else if (Param1 == static_cast<Integer>(ZEPH_PROP_EQ_AUTO_PRESETS))
        GetBinding()->Changed(u"Auto");
      break;
    case ZEPH_EVENT_EQ_PRESET_CHOSEN:
    case ZEPH_EVENT_LANGUAGE_CHANGED:  // the text shown for no preset is the language file's
      GetBinding()->Changed(u"Preset");
      break;
    case ZEPH_EVENT_EQ_PRESET_CHANGED: {
      const auto* name = static_cast<const Char*>(Param2);
      // A null name stands for no preset; the empty string then makes GetPresetText use its
      // fallback.
      FPresetName = name ? String(name) : String();
      GetBinding()->Changed(u"Preset");
      break;
    }
    default:
      break;
  }
}

void ProvidersEqualizerInitialization() { RegisterPropertiesLazily<TZSEProviderEqualizer>(); }
