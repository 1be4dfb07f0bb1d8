#pragma once
// The equalizer provider: the player's 20 bands and the preamplifier as sliders (decibels from
// -15 to +15, shown in percent), the whole curve, the preset's name and the "auto preset" and
// "equalizer on" switches. Values are cached from the player and change only when the player
// reports them. The band routines it shares with the equalizer displays live with their painter.

#include "zse/providers/ZSE.Providers.h"
#include "zeph/ui/ZEPH.UI.EqualizerDisplay.h"

class TZSEProviderEqualizer : public TZSECustomProvider,
                              public IZSEBindingServiceActionEqualizer,
                              public IZEPHMessageHook {
  ZCL_CLASS(TZSEProviderEqualizer, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZSEBindingServiceActionEqualizer, IZEPHMessageHook)
 public:
  explicit TZSEProviderEqualizer(TComponent* AOwner);
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEProviderEqualizer>& D);

  // Read from and written to the player.
  bool GetAuto() const;
  void SetAuto(bool Value);
  bool GetEnabled() const;
  void SetEnabled(bool Value);
  // The cached values; writing goes to the player only.
  Single GetBandValue(Integer Band) const { return FBands[Band]; }
  void SetBandValue(Integer Band, Single Value);
  Single GetPreampValue() const { return FPreamp; }
  void SetPreampValue(Single Value);
  // Message 15 when the player named no preset.
  String GetPresetText() const;

  // Reads everything from the player; announces each changed value, then "Curve".
  void Update();

  // IZSEBindingServiceActionEqualizer ("Curve")
  Single GetBand(Integer Index) override { return GetBandValue(Index); }
  Single GetPreamp() override { return FPreamp; }
  void SetBand(Integer Index, Single Value) override { SetBandValue(Index, Value); }
  void SetPreamp(Single Value) override { SetPreampValue(Value); }
  // IZEPHMessageHook
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

 private:
  Single FBands[EqualizerBandCount] = {};
  Single FPreamp = 0;
  String FPresetName;
};

void ProvidersEqualizerInitialization();
