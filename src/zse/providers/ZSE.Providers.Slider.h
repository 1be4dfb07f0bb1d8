#pragma once
// Slider providers: one continuous player value between a minimum and a maximum, published to
// bindings in percent of that range with texts for hints and displays ("Action" the slider,
// "Progress" its percent). Tied to a player property it reads the value when tied, writes every
// change the skin makes and follows every change the player reports (showing it as a notification
// text). The volume provider is the slider of the player's volume, with its mute state.

#include "rtl/RTL.Delegates.h"
#include "zse/providers/ZSE.Providers.h"

// (Sender, text, value): lets the host change a text the slider made for a value.
using TZSEProviderSliderTextEvent = TDelegate<void(TObject* Sender, String& Text, Single Value)>;

class TZSEProviderSlider : public TZSECustomProvider, public IZEPHMessageHook {
  ZCL_CLASS(TZSEProviderSlider, TZSECustomProvider)
  RTL_INTERFACES(TZSECustomProvider, IZEPHMessageHook)
 public:
  explicit TZSEProviderSlider(TComponent* AOwner);
  void BeforeDestruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEProviderSlider>& D);

  // The player property the slider is tied to; 0 for none. Tying reads the player's value.
  Integer GetPropertyID() const { return FPropertyID; }
  void SetPropertyID(Integer Value);
  // While False the texts are empty and changes are not written to the player.
  bool GetAccessible() const { return FAccessible; }
  void SetAccessible(bool Value);

  // In the slider's own units, within PositionMin..PositionMax.
  Single GetPosition() const { return FPosition; }
  void SetPosition(Single Value);
  // Negative: no default position.
  Single GetPositionDefault() const { return FPositionDefault; }
  void SetPositionDefault(Single Value) { FPositionDefault = Value; }
  bool GetPositionImmediateChanging() const { return FPositionImmediateChanging; }
  void SetPositionImmediateChanging(bool Value) { FPositionImmediateChanging = Value; }
  Single GetPositionMax() const { return FPositionMax; }
  // At least PositionMin + 0.1.
  void SetPositionMax(Single Value);
  Single GetPositionMin() const { return FPositionMin; }
  // At most PositionMax - 0.1.
  void SetPositionMin(Single Value);
  Single GetPositionSmallChange() const { return FPositionSmallChange; }
  // A value within 0.0001 of zero is ignored; a negative one becomes 0.
  void SetPositionSmallChange(Single Value);

  // The percent clamped to 0..100, in the slider's units.
  Single FromPercent(Single Percent) const;
  // Empty while not accessible; FormatValue, then OnGetHint.
  String ValueText(Single Value);
  // "Progress": the percent as "0.00%", then OnGetFormattedValue.
  String GetProgressText();

  virtual Single ToPercent(Single Value) const;
  virtual void SyncFromPlayer(const void* Data);
  // "Action" and "Progress".
  virtual void AnnounceChanges();
  virtual void PositionChanged();
  virtual Single GetPositionPercent() const;
  virtual String FormatValue(Single Value);
  virtual String GetCurrentHint();
  virtual String GetPercentText(Single Percent);
  // IZEPHMessageHook: event 8199 for the tied property.
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;
  // Reads the player's value.
  virtual void Refresh();

  TZSEProviderSliderTextEvent OnGetFormattedValue;
  TZSEProviderSliderTextEvent OnGetHint;

 protected:
  bool IsPositionDefaultStored() const;
  bool IsPositionMaxStored() const;
  bool IsPositionMinStored() const;
  bool IsPositionSmallChangeStored() const;
  // Above 0 while a value that came from the player is applied: it is not written back.
  Integer FSyncLock = 0;

 private:
  Integer FPropertyID = 0;
  bool FAccessible = true;
  Single FPosition = 0;
  Single FPositionDefault = 0;
  bool FPositionImmediateChanging = true;
  Single FPositionMax = 100;
  Single FPositionMin = 0;
  Single FPositionSmallChange = 3;
};

// The player's volume (property 4097, 0..1) with its mute state (4098).
class TZSEProviderVolume : public TZSEProviderSlider {
  ZCL_CLASS(TZSEProviderVolume, TZSEProviderSlider)
 public:
  explicit TZSEProviderVolume(TComponent* AOwner);
  void AfterConstruction() override;

  static void DeclareProperties(TClassDeclaration<TZSEProviderVolume>& D);

  bool GetMute() const { return FMute; }
  // Announces, then reads volume and mute back: the player decides.
  void SetMute(bool Value);

  Single ToPercent(Single Value) const override;
  Single GetPositionPercent() const override;
  // Message 10, a blank, the whole percent and "%".
  String FormatValue(Single Value) override;
  void SyncFromPlayer(const void* Data) override;
  void CoreMessage(Cardinal Message, Integer Param1, void* Param2, HRESULT& Result) override;

 private:
  bool FMute = false;
};

void ProvidersSliderInitialization();
