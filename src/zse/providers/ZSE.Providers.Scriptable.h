#pragma once
// Handlers whose behaviour is a skin script: an event handler whose script runs when a linked
// event fires, a counter whose script may change every new position, and a visualization handler
// whose script receives every frame of spectrum and waveform data.

#include "zse/providers/ZSE.Providers.Operators.h"
#include "zse/engine/ZSE.Bindings.h"
#include "zse/script/ZSE.Script.Skin.h"

class TZSEScriptableEventHandlerScript : public TZSEScript {
  ZCL_CLASS(TZSEScriptableEventHandlerScript, TZSEScript)
 public:
  using TZSEScript::TZSEScript;
  String GetDefaultText() const override;
};

class TZSEScriptableEventHandler : public TZSEEventHandler {
  ZCL_CLASS(TZSEScriptableEventHandler, TZSEEventHandler)
 public:
  explicit TZSEScriptableEventHandler(TComponent* AOwner);
  ~TZSEScriptableEventHandler() override;
  static void DeclareProperties(TClassDeclaration<TZSEScriptableEventHandler>& D);

  // Runs "Execute" with Sender and Arguments as object references (0 for none).
  void Execute(TObject* Sender, TPersistent* Arguments) override;
  TZSEScriptableEventHandlerScript* GetScript() const { return FScript; }
  void SetScript(TZSEScriptableEventHandlerScript* Value) { FScript->Assign(Value); }

 private:
  TZSEScriptableEventHandlerScript* FScript;
};

class TZSEScriptableOperatorCounterScript : public TZSEScript {
  ZCL_CLASS(TZSEScriptableOperatorCounterScript, TZSEScript)
 public:
  using TZSEScript::TZSEScript;
  String GetDefaultText() const override;
  void AfterConstruction() override;
};

class TZSEScriptableOperatorCounter : public TZSELogicalOperatorCounter {
  ZCL_CLASS(TZSEScriptableOperatorCounter, TZSELogicalOperatorCounter)
 public:
  explicit TZSEScriptableOperatorCounter(TComponent* AOwner);
  ~TZSEScriptableOperatorCounter() override;
  static void DeclareProperties(TClassDeclaration<TZSEScriptableOperatorCounter>& D);

  TZSEScriptableOperatorCounterScript* GetScript() const { return FScript; }
  void SetScript(TZSEScriptableOperatorCounterScript* Value) { FScript->Assign(Value); }

 protected:
  // The script may change the new position (var State) before it is announced.
  void PositionChanged() override;

 private:
  TZSEScriptableOperatorCounterScript* FScript;
};

// One frame as a visualization script reads it, in place: Spectrum[channel 0..2, band 0..255] and
// Waveform[channel 0..1, index 0..511]; indexes outside give 0.
class TVisualizationData : public TObject {
  ZCL_CLASS(TVisualizationData, TObject)
 public:
  explicit TVisualizationData(const Single* AData) : FData(AData) {}
  Single GetSpectrum(Integer Channel, Integer Band) const;
  Single GetWaveform(Integer Channel, Integer Index) const;

 private:
  const Single* FData;
};

class TZSEScriptableVisualizationHandlerScript : public TZSEScript {
  ZCL_CLASS(TZSEScriptableVisualizationHandlerScript, TZSEScript)
 public:
  // The program sees the shared visualization program (the class TVisualizationData).
  explicit TZSEScriptableVisualizationHandlerScript(TComponent* AOwner);
  String GetDefaultText() const override;
};

class TZSEScriptableVisualizationHandler : public TZSEComponent, public IZSEBindingClientVisual {
  ZCL_CLASS(TZSEScriptableVisualizationHandler, TZSEComponent)
  RTL_INTERFACES(TZSEComponent, IZSEBindingClientVisual)
 public:
  explicit TZSEScriptableVisualizationHandler(TComponent* AOwner);
  ~TZSEScriptableVisualizationHandler() override;
  static void DeclareProperties(TClassDeclaration<TZSEScriptableVisualizationHandler>& D);

  TZSEScriptableVisualizationHandlerScript* GetScript() const { return FScript; }
  void SetScript(TZSEScriptableVisualizationHandlerScript* Value) { FScript->Assign(Value); }

  // Waveform and spectrum.
  Integer GetDataKinds() override { return 3; }
  // Runs "Execute" with the frame as a TVisualizationData.
  void UpdateData(TObject* Data) override;
  void ResetData() override {}

 protected:
  // "Action": linked to the visual provider, it makes the handler one of its visual clients.
  void RegisterPins() override;

 private:
  TZSEScriptableVisualizationHandlerScript* FScript;
};

void ProvidersScriptableInitialization();
void ProvidersScriptableFinalization();
